// The --help texts of vq-uhf. Each names the command's options, its output lines (scripts read
// them) and the exit status.
#include "option_values.h"
#include "options.h"
#include "reads/presence_tracker.h"
#include "tag_commissioning.h"

#include "base/version.h"
#include "config/band_plan.h"
#include "config/reader_info.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace vq::cli {

namespace {

// Appended by withPortOptions and also put into generalHelp, whose text is returned without a pass
// through withLimits. A {key} written here would be filled in for a command's help but could show
// up raw in the general one, so the figures in this text are typed out.
const char* kPortOptions =
    "  --port PORT       COM number 1 to 99, auto (automatic search, the default), or a device\n"
    "                    path: /dev/ttyUSB0, /dev/serial/by-id/..., a pty, or a link to one\n"
    "  --baud RATE       9600, 19200, 38400, 57600 or 115200 (default 57600)\n"
    "  --address HEX     reader address, FF reaches any reader (default FF)\n"
    "  --trace FILE      append every frame sent and received to FILE (as VQ_UHF_TRACE=FILE)\n";

// For the commands that choose one tag by its EPC. {epc-bytes} is a key of the table in withLimits
// and is replaced when commandHelp assembles the text. Commands whose driver call takes no target,
// such as write-epc and unprotect, leave this piece out.
const char* kTargetOptions =
    "  --epc HEX         EPC of the tag, up to {epc-bytes} bytes; \"\" for whichever tag answers "
    "first\n"
    "  --mask-addr B     with --mask-len: choose the tag by the EPC bytes B .. B+L-1 only\n"
    "  --mask-len L      (byte positions in --epc, both 0 to 255; length 0 matches any tag)\n";

// For commands that accept the zero password as a default: read, write, erase, lock, write-epc and
// lock-block. Commands that need a password other than zero use kNeededPassword instead, so choose
// between the two when adding a command.
const char* kPassword = "  --password HEX    access password, 8 hex digits (default 00000000)\n";

// Used by protect, unprotect and eas. It names no default, because the zero password that
// kPassword gives as one is ruled out for them.
const char* kNeededPassword = "  --password HEX    access password, 8 hex digits, not 00000000\n";

// Put last in the help of commands that act on a tag, before the port options. It describes both
// lines of a failure, the reader's result code and the tag's own error, so a change to the wording
// of those messages has to be repeated here.
const char* kTagFailure =
    "Failure: the result code and its text on stderr; when the tag answered with an error, a\n"
    "second line 'vq-uhf: tag error 0xNN (text)'; exit status 1.\n";

// Shared by the four 6B commands that address one tag: read, write, lock and lock-status. The
// digit count comes from {id-digits}, two digits for each byte of the ID.
const char* kId = "  --id HEX          ID of the 6B tag, {id-digits} hex digits\n";

const char* kJson =
    "  --json            one JSON object on stdout in place of the text (docs/json.md)\n";

// The parameter is a std::string so that a plain literal converts by itself. Where a caller joins
// pieces, one of the first two operands must already be a std::string, since two character
// pointers cannot be added; that is why many of the texts below begin with std::string(...).
std::string withPortOptions(const std::string& text) {
    return text + kPortOptions;
}

// The help texts name each limit by a {key}, so that the figures shown are the ones checked.
std::string withLimits(std::string text) {
    // Some figures are derived so that they match the unit in the text: two hex digits a byte,
    // half as many words as bytes, and the last 6B address as the memory size less one. Defaults
    // are read from freshly made argument structs, so a changed default shows in the help by
    // itself. The drain times are cast to whole seconds, which cuts a fraction: 1500 ms would show
    // as 1. The linger is shown as its bare count, so its unit has to be the milliseconds that the
    // text names.
    const std::pair<const char*, std::size_t> limits[] = {
        {"{epc-bytes}", proto::kMaxEpcBytes},
        {"{epc-digits}", 2 * proto::kMaxEpcBytes},
        {"{read-words}", proto::kMaxReadWords},
        {"{erase-words}", proto::kMaxEraseWords},
        {"{write-words}", proto::kMaxWriteBytes / 2},
        {"{id-digits}", 2 * proto::kIso6bIdBytes},
        {"{6b-last}", proto::kIso6bMaxMemory - 1},
        {"{6b-read}", proto::kIso6bMaxReadBytes},
        {"{6b-write}", proto::kIso6bMaxWriteBytes},
        {"{6b-condition}", proto::kIso6bConditionBytes},
        {"{rounds-max}", kMaxRounds},
        {"{duration-max}", kMaxDurationSeconds},
        {"{power-max}", proto::kMaxPower},
        {"{default-power}", proto::kDefaultParameters.power},
        {"{default-scan}", proto::kDefaultParameters.scanTime},
        {"{scan-min}", config::kMinScanTime},
        {"{scan-max}", config::kMaxScanTime},
        {"{interval-max}", kMaxIntervalMs},
        {"{max-tags-max}", kMaxTrackedTags},
        {"{max-tags-default}", reads::PresenceSettings::kDefaultMaxTags},
        {"{mqtt-queue-max}", kMaxMqttQueue},
        {"{mqtt-queue-default}", mqtt::PublisherArgs{}.queue},
        {"{mqtt-drain-max}", kMaxMqttDrainSeconds},
        {"{mqtt-drain-default}",
         std::chrono::duration_cast<std::chrono::seconds>(mqtt::PublisherArgs{}.drain).count()},
        {"{http-batch-max}", kMaxHttpBatch},
        {"{http-batch-default}", http::WebhookArgs{}.batch},
        {"{http-linger-max}", kMaxHttpLingerMs},
        {"{http-linger-default}", http::WebhookArgs{}.linger.count()},
        {"{http-queue-max}", kMaxHttpQueue},
        {"{http-queue-default}", http::WebhookArgs{}.queue},
        {"{http-drain-max}", kMaxHttpDrainSeconds},
        {"{http-drain-default}",
         std::chrono::duration_cast<std::chrono::seconds>(http::WebhookArgs{}.drain).count()},
    };
    // A key without a match is passed over, since most texts use few of them. The reverse is
    // silent too: a {key} in a text that is missing from the table, or misspelt, stays in the help
    // as it was typed.
    for (const auto& [key, value] : limits) {
        const std::string figure = std::to_string(value);
        // The search goes on from where the figure was put in. The figure is made of digits and
        // holds no brace, so it cannot match again and the loop ends. The closing brace is part of
        // each key, which keeps one key from matching the start of a longer one. Other braces,
        // such as those of the JSON examples, match no key and stay.
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
            text.replace(at, std::string_view(key).size(), figure);
        }
    }
    return text;
}

} // namespace

// The whole command list is one literal, kept in step with the Command cases of rawHelp by hand: a
// new command needs a line here and a case there. The text holds no {key}, because callers get it
// straight from this function and not through withLimits.
std::string generalHelp() {
    return std::string(
               "usage: vq-uhf <command> [options]\n"
               "Talks to a UHF RFID reader (or the simulator) through libvq-uhfusbr.\n"
               "commands:\n"
               "  ports            list COM numbers, their devices and whether a reader answers\n"
               "  info             show the reader's information\n"
               "  config           show or write the reader's settings (power, band, ...)\n"
               "  inventory        list the EPC Gen2 tags in the field\n"
               "  watch            a live table of the tags in the field\n"
               "  llrp             serve the reader to LLRP clients over TCP (port 5084)\n"
               "  decode           the GS1 EPC URIs of EPCs (no reader needed)\n"
               "  encode           the EPCs of GS1 EPC URIs (no reader needed)\n"
               "  commission       write numbered EPCs into tags one at a time, verified and "
               "journaled\n"
               "  read             read words of one tag's memory\n"
               "  write            write words of one tag's memory (--block: block write)\n"
               "  erase            erase words of one tag's memory\n"
               "  lock             set the lock of a password or a memory bank of one tag\n"
               "  kill             silence one tag for good\n"
               "  write-epc        write the EPC of the tag in the field\n"
               "  protect          read-protect one tag (--any: the tag in the field)\n"
               "  unprotect        lift the read protection of the protected tag in the field\n"
               "  protect-status   whether the tag in the field is read-protected\n"
               "  eas set|clear    set or clear the EAS alarm bit of one tag\n"
               "  eas check        whether a tag with the EAS alarm bit is in the field\n"
               "  lock-block       permanently lock a two-word block of one tag's user memory\n"
               "  6b inventory     list ISO 18000-6B tags, all or by a condition on their memory\n"
               "  6b read          read bytes of a 6B tag\n"
               "  6b write         write bytes of a 6B tag\n"
               "  6b lock          permanently lock one byte of a 6B tag\n"
               "  6b lock-status   whether one byte of a 6B tag is locked\n"
               "options of every command:\n") +
           kPortOptions +
           "  --version         print the version and exit\n"
           "Run 'vq-uhf <command> --help' for the options of one command.\n"
           "Numbers are decimal, or hex with 0x. Permanent commands run only with --yes.\n"
           "--json gives one JSON object in place of the text (docs/json.md).\n"
           "Exit status: 0 done, 1 the reader or the port failed, 2 bad command line,\n"
           "128+N cut short by signal N (inventory --follow and watch end by a signal: 0, or 1\n"
           "when reads or output were lost).\n";
}

namespace {

// "User 0-62, Chinese 2 0-19, ...": the channels of each band, from the band table.
std::string bandChannels() {
    // The highest channel is the count less one, as channels are numbered from 0: a band of 63
    // channels reads "0-62". The band code serves as the index into proto::kBands for the name and
    // as the argument of config::band for the count, so both must use the same numbering.
    std::string text;
    // The comma goes before each entry but the first, so the list ends without one and fits into
    // the middle of a sentence.
    for (int code = 0; code < config::kBandCount; ++code) {
        text += (code == 0 ? "" : ", ") + std::string(proto::kBands[code].name) + " 0-" +
                std::to_string(config::band(code).channels - 1);
    }
    return text;
}

// Band names, channel ranges and baud rates are asked from their tables on each call, so they
// follow a change there. The code range "0 to 4" beside the band names is typed out and has to be
// changed by hand when a band is added. The {keys} are still open in the returned text;
// commandHelp fills them in.
std::string configHelp() {
    return "usage: vq-uhf config [--power DBM] [--band NAME [--channels MIN-MAX]] [--scan-time N]\n"
           "                     [--new-address HEX] [--new-baud RATE] [--defaults] [--json]\n"
           "                     [port options]\n"
           "Without a setting: shows the settings in force, as info does. With settings: writes\n"
           "them in the order of the window's \"Set Parameter\" (address, power, band and\n"
           "channels, baud rate, scan time), each whatever the others gave, reports each write,\n"
           "then reads the settings back and shows them. Every value is checked before the port\n"
           "opens.\n"
           "  --power DBM       output power, 0 to {power-max} dBm\n"
           "  --band NAME       " +
           config::bandNameList() +
           " (any case), or its code 0 to 4;\n"
           "                    without --channels the whole band\n"
           "  --channels MIN-MAX  lowest and highest channel of --band, as 4-40; the bands have\n"
           "                    " +
           bandChannels() +
           "\n"
           "  --scan-time N     inventory scan time, {scan-min} to {scan-max} (x 100 ms)\n"
           "  --new-address HEX the reader's new address, 00 to FE; the later writes go to it\n"
           "  --new-baud RATE   the reader's new rate, " +
           baudRates() +
           ";\n"
           "                    the later writes follow it, later commands need --baud RATE\n"
           "  --defaults        what \"Default Parameter\" writes: address 00, power "
           "{default-power} dBm,\n"
           "                    the whole User band, 57600 bit/s, scan time {default-scan}; "
           "alone\n" +
           kJson +
           "Output: a line per write ('power 12 dBm: done', or the result code and its text),\n"
           "then the settings as info shows them.\n"
           "Exit status: 0 when every write was done, 1 when one failed or the port did.\n";
}

// Returns the text with its {keys} still in place, so callers outside should go through
// commandHelp. The switch has no default label, which lets a compiler that checks switches over
// enums warn when a new Command has no case.
std::string rawHelp(Command command) {
    switch (command) {
    // The literal is wrapped in std::string because kJson, a character pointer, follows it; the
    // last literal can then be added without a wrap of its own.
    case Command::Ports:
        return withPortOptions(
            std::string("usage: vq-uhf ports [--json] [--baud RATE] [--address HEX]\n"
                        "Lists every COM number whose device exists, with the stable names udev "
                        "made for it\n(/dev/serial/by-id/..., /dev/serial/by-path/...), and asks "
                        "each USB or registered\nport whether a reader answers at the given rate. "
                        "Legacy serial ports are listed, not\nprobed.\n") +
            kJson + "Output: a line per port, its stable names on indented lines below it.\n");
    // The config command promises to show the settings "as info does", and its help sends the
    // reader here for their form. A change to what info lists therefore touches both texts.
    case Command::Info:
        return withPortOptions(std::string("usage: vq-uhf info [--json] [port options]\n"
                                           "Shows the reader's version, address, type, protocols, "
                                           "power, band, frequency range\nand inventory scan "
                                           "time.\n") +
                               kJson);
    // Built in a function of its own because it is put together from tables; the port options are
    // added here as for the other reader commands.
    case Command::Config:
        return withPortOptions(configHelp());
    // One unbroken literal, converted to a string by withPortOptions. Limits with a {key} follow
    // the code, but others are typed out and need a hand edit: the 0.1 to 86400 seconds, the
    // 5-second departure and the 200 ms after a failed round. For --epcis the events come from
    // EpcisOutput, which leaves out interval summaries and the departures that the end of a run
    // causes, so a tag still present when the run stops gets no departure in the document.
    case Command::Inventory:
        return withPortOptions(
            "usage: vq-uhf inventory [--rounds N | --follow [--duration S]] [--interval MS]\n"
            "                        [--format text|csv|jsonl] [--decode]\n"
            "                        [--report reads|events|interval=S [--depart-after S]\n"
            "                        [--max-tags N]] [filters] [--mqtt URL [MQTT options]]\n"
            "                        [--http-post URL [HTTP options]] [--epcis FILE]\n"
            "                        [port options]\n"
            "Runs N inventory rounds (default 1) and lists the EPC of every tag that answered.\n"
            "A round that fails is reported on stderr and the next one follows (at least 200 ms\n"
            "later), so a reader that is unplugged and plugged in again is taken up where it\n"
            "left off (\"vq-uhf: COMn reconnected\" on stderr); with --rounds the exit status "
            "is\nthen 1.\n"
            "Each round's lines are written when it ends.\n"
            "  --rounds N        number of rounds, 1 to {rounds-max}\n"
            "  --follow          rounds until SIGINT, SIGTERM or SIGHUP, then a summary on "
            "stderr;\n"
            "                    the exit status is 0 then, also after failed rounds (they are\n"
            "                    in the summary), or 1 when reads were lost (output, broker)\n"
            "  --duration S      with --follow: end by itself after S seconds (decimals allowed, "
            "up to\n"
            "                    {duration-max}), as after a signal\n"
            "  --interval MS     pause between rounds in ms, 0 to {interval-max} (default 0)\n"
            "  --format F        text (default); csv: round,index,epc,time; jsonl: a JSON object\n"
            "                    per read and per failed round\n"
            "  --csv             the same as --format csv\n"
            "  --decode          the GS1 EPC URI of each tag: after the EPC, a uri column or "
            "field\n"
            "  --report R        reads (default): every read; events: a line when a tag arrives\n"
            "                    and when it departs, fields id, event, time, epc, com, device,\n"
            "                    first_seen, last_seen, reads, reason (docs/reads.md);\n"
            "                    interval=S: the events and every S seconds (0.1 to 86400) a\n"
            "                    line per present tag with its reads of the interval\n"
            "  --depart-after S  with events: a tag departs when not read for S seconds, 0.1 to\n"
            "                    86400 (default 5); failed rounds do not count as its absence\n"
            "  --max-tags N      with events: at most N present tags, 1 to {max-tags-max}\n"
            "                    (default {max-tags-default}); past it the one seen longest ago\n"
            "                    departs, reason evicted\n"
            "Filters, before every output and count (a tag passes when it matches any\n"
            "--epc-prefix or --match, or none is given, and no --exclude-prefix):\n"
            "  --epc-prefix HEX  only EPCs that start with these hex digits; repeatable\n"
            "  --exclude-prefix HEX  no EPC that starts with these hex digits; repeatable\n"
            "  --match URI       only tags of a GS1 pattern URI, parts a value, * or [lo-hi]\n"
            "                    (urn:epc:pat:sgtin-96:3.0614141.*.*); repeatable\n"
            "  --mqtt URL        also publish every read to an MQTT broker (with --report events\n"
            "                    or interval=S every event, on the topic beside the reads topic,\n"
            "                    default vq-uhf/COMn/events), URL\n"
            "                    mqtt://[user@]host[:port] or mqtts://[user@]host[:port]; the\n"
            "                    password comes from VQ_UHF_MQTT_PASSWORD or "
            "--mqtt-password-file,\n"
            "                    never from the URL; the counts go to stderr at the end\n"
            "  --mqtt-topic T    topic of the reads (default vq-uhf/COMn/reads)\n"
            "  --mqtt-cafile F   mqtts: the CA certificates to trust (default: the system's)\n"
            "  --mqtt-password-file F  the file whose first line is the broker password\n"
            "  --mqtt-queue N    reads that may wait for the broker, 1 to {mqtt-queue-max} "
            "(default\n"
            "                    {mqtt-queue-default})\n"
            "  --mqtt-drain S    seconds to wait for queued reads at the end, 0 to "
            "{mqtt-drain-max}\n"
            "                    (default {mqtt-drain-default})\n"
            "  --mqtt-ha-discovery PREFIX  with --report events or interval=S: the reader\n"
            "                    as a Home Assistant device (retained config under PREFIX,\n"
            "                    usually homeassistant): a tags-present sensor, arrived and\n"
            "                    departed triggers\n"
            "  --http-post URL   also post every read (with --report events or interval=S every\n"
            "                    event) to a webhook, URL http://host[:port]/path or https://...;\n"
            "                    one JSON array per POST, each item with an \"id\"; the counts go\n"
            "                    to stderr at the end\n"
            "  --http-cafile F   https: the CA certificates to trust (default: the system's)\n"
            "  --http-token-file F  the file whose first line is the bearer token\n"
            "  --http-batch N    reads per POST at most, 1 to {http-batch-max} (default "
            "{http-batch-default})\n"
            "  --http-linger MS  the longest a read waits for its batch to fill, 0 to "
            "{http-linger-max}\n"
            "                    (default {http-linger-default})\n"
            "  --http-queue N    reads that may wait for the server, 1 to {http-queue-max} "
            "(default\n"
            "                    {http-queue-default})\n"
            "  --http-drain S    seconds to wait for queued reads at the end, 0 to "
            "{http-drain-max}\n"
            "                    (default {http-drain-default})\n"
            "  --epcis FILE      also write an EPCIS 2.0 document: one ObjectEvent (OBSERVE) per\n"
            "                    arrival and departure, in any report mode; a file of an earlier\n"
            "                    run is continued, any other existing file refused\n"
            "  --epcis-read-point URI  the readPoint of the events (default\n"
            "                    urn:vq-uhf:reader:HOST:DEVICE)\n");
    // Uses the same {keys} as inventory for the duration, the interval and the tag limit, so those
    // figures agree in both texts. The departure range and its default of 5 seconds are typed out
    // in each and have to be changed together. --match points to the inventory help for the
    // pattern syntax, which is explained there.
    case Command::Watch:
        return withPortOptions(
            "usage: vq-uhf watch [--duration S] [--interval MS] [--decode] [--local]\n"
            "                    [--depart-after S] [--max-tags N] [filters] [port options]\n"
            "Inventory rounds until q, Ctrl-C, a signal or --duration, with a live table of the\n"
            "tags in the field: reads/s of the field, rounds, failed rounds, reconnections, and\n"
            "per tag its reads, reads/s over the last 10 s, first and last seen (UTC unless\n"
            "--local; the headings say which). Keys: q quits, s sorts by last seen or by reads.\n"
            "On a terminal a tag first seen in the last 3 s is green and one not seen for 10 s\n"
            "dim, unless NO_COLOR is set. A tag not read for --depart-after seconds is marked\n"
            "departed (dim) for 10 s, then leaves the table. Not on a terminal, the table is\n"
            "printed every 5 s, without colour.\n"
            "A summary goes to stderr at the end, however the run ends (also when the reader of\n"
            "the table goes away: \"vq-uhf: standard output: Broken pipe\"). Exit status: 0, also\n"
            "after failed rounds (they are in the table and the summary), or 1 when the table\n"
            "could not be written.\n"
            "  --duration S      end by itself after S seconds (decimals allowed, up to\n"
            "                    {duration-max}), as after a signal\n"
            "  --interval MS     pause between rounds in ms, 0 to {interval-max} (default 0)\n"
            "  --decode          the GS1 EPC URI of each tag in place of its EPC\n"
            "  --local           first and last seen in the local time zone\n"
            "  --depart-after S  a tag departs when not read for S seconds, 0.1 to 86400\n"
            "                    (default 5)\n"
            "  --max-tags N      at most N present tags, 1 to {max-tags-max} (default\n"
            "                    {max-tags-default})\n"
            "  --epc-prefix HEX  only EPCs that start with these hex digits; repeatable\n"
            "  --exclude-prefix HEX  no EPC that starts with these hex digits; repeatable\n"
            "  --match URI       only tags of a GS1 pattern URI (see inventory); repeatable\n");
    // There is no {key} in this text. The port 5084 is typed out here and again in the command
    // list of generalHelp, so a new default has to be entered in both. The warning about
    // authentication belongs with --listen: the default address is the loopback one, and a wider
    // one opens the reader to the network.
    case Command::Llrp:
        return withPortOptions(
            "usage: vq-uhf llrp [--listen ADDR:PORT] [port options]\n"
            "Serves the reader as an LLRP reader (EPCglobal LLRP 1.0.1) to one client at a\n"
            "time until SIGINT, SIGTERM or SIGHUP: ROSpecs with C1G2 inventory on antenna 1,\n"
            "their reports, events and the reader's configuration (docs/llrp.md). LLRP has no\n"
            "authentication: whoever reaches the port drives the reader. Clients coming and\n"
            "going, and reports dropped for a client that reads too slowly, are said on stderr;\n"
            "the counts at the end.\n"
            "  --listen ADDR:PORT  where to listen (default 127.0.0.1:5084); [::1]:PORT for\n"
            "                    IPv6, 0.0.0.0:5084 for every address (firewall it)\n");
    case Command::Decode:
        return "usage: vq-uhf decode [--tag-uri] [--json] [EPC...]\n"
               "Decodes each EPC by the GS1 EPC Tag Data Standard. Needs no reader.\n"
               "  EPC               an EPC, an even number of hex digits, 2 to {epc-digits}; "
               "without\n"
               "                    any, the EPCs of standard input, one a line, each decoded "
               "as it\n"
               "                    comes (a line that is not an EPC is named on stderr and "
               "skipped,\n"
               "                    exit status 1)\n"
               "  --tag-uri         the tag URI, with the filter value, in place of the pure\n"
               "                    identity URI\n"
               "  --json            a JSON object a line, "
               "{\"epc\":\"3074...\",\"uri\":\"urn:...\"}\n"
               "Output: one URI a line, in the order of the EPCs: the pure identity URI\n"
               "(urn:epc:id:sgtin:0614141.812345.6789) or, with --tag-uri, the tag URI\n"
               "(urn:epc:tag:sgtin-96:3.0614141.812345.6789). An EPC of no known scheme, or one\n"
               "that breaks its scheme's rules, prints as its raw URI (urn:epc:raw:96.x3074...).\n";
    // The text is kept beside runEncode and its option readers. No port options are added, since
    // encoding needs no reader.
    case Command::Encode:
        return encodeHelp();
    // commissionHelp gives the command's own part and the port options are added here. A {key} of
    // the table in that text is filled in too, because withLimits runs over the finished whole.
    case Command::Commission:
        return withPortOptions(commissionHelp());
    // Covers two forms. The second is runReadTid, whose output this text spells out: "EPC TID"
    // lines for all tags, the TID alone with --epc, and "tid":null in JSON for a tag that failed.
    // The "6 words, or 4" are the two lengths that readTid tries in turn. Scripts depend on these
    // shapes, so change them here and there together.
    case Command::Read:
        return withPortOptions(
            std::string("usage: vq-uhf read --epc HEX --bank tid|epc|user|reserved --addr W "
                        "--words N\n"
                        "                   [--password HEX] [--mask-addr B --mask-len L] "
                        "[port options]\n"
                        "       vq-uhf read --tid [--epc HEX] [--password HEX] [port options]\n"
                        "Reads N words from word address W of one tag's memory bank; with --tid "
                        "the TID\nof every tag in the field, or of the tag of --epc, read whole "
                        "(6 words, or 4).\n") +
            kTargetOptions +
            "  --bank NAME       tid, epc, user or reserved\n"
            "  --addr W          first word, 0 to 255 (decimal, or hex with 0x)\n"
            "  --words N         number of words, 1 to {read-words}\n"
            "  --tid             the TID whole, in place of --bank, --addr and --words\n" +
            kPassword + kJson +
            "Output: the words, 4 hex digits each, separated by blanks. With --tid: the EPC "
            "and\nthe TID of each tag, a line each, in compact hex (with --epc the TID alone); "
            "with\n--json {\"tags\":[{\"epc\":...,\"tid\":...}]} ({\"epc\":...,\"tid\":...} "
            "with --epc);\na tag whose TID cannot be read is said on stderr (\"tid\":null), "
            "exit status 1.\n" +
            kTagFailure);
    // The quoted output is the string runWrite builds, singular form included. {write-words} is
    // the byte limit halved, matching runWrite, which halves the size of the data to get its word
    // count. --block selects WriteBlock_G2 in place of WriteCard_G2 and changes nothing else in
    // the call.
    case Command::Write:
        return withPortOptions(
            std::string("usage: vq-uhf write --epc HEX --bank tid|epc|user|reserved --addr W "
                        "--data HEX\n"
                        "                    [--block] [--password HEX] [--mask-addr B "
                        "--mask-len L] [port options]\n"
                        "Writes words from word address W of one tag's memory bank.\n") +
            kTargetOptions +
            "  --bank NAME       tid, epc, user or reserved\n"
            "  --addr W          first word, 0 to 255\n"
            "  --data HEX        the words, 4 hex digits each, 1 to {write-words} words\n"
            "  --block           write with the block write command instead of word by word\n" +
            kPassword + kJson + "Output: 'wrote N words' ('wrote 1 word').\n" + kTagFailure);
    // The limit has a key of its own, {erase-words}, apart from those for reading and writing, so
    // the three can differ. The output line follows runErase, which drops the plural s for one
    // word.
    case Command::Erase:
        return withPortOptions(
            std::string("usage: vq-uhf erase --epc HEX --bank tid|epc|user|reserved --addr W "
                        "--words N\n"
                        "                    [--password HEX] [--mask-addr B --mask-len L] "
                        "[port options]\n"
                        "Sets N words from word address W of one tag's memory bank to zero.\n") +
            kTargetOptions +
            "  --bank NAME       tid, epc, user or reserved\n"
            "  --addr W          first word, 0 to 255\n"
            "  --words N         number of words, 1 to {erase-words}\n" +
            kPassword + kJson + "Output: 'erased N words' ('erased 1 word').\n" + kTagFailure);
    // runLock prints the area and the level from kLockAreaNames and kLockLevelNames, while the
    // names here are typed out. A renamed or added entry has to be carried over by hand, in the
    // option list and in the example 'user secured'.
    case Command::Lock:
        return withPortOptions(
            std::string(
                "usage: vq-uhf lock --epc HEX --area AREA --level LEVEL [--yes] [--password "
                "HEX]\n"
                "                   [--mask-addr B --mask-len L] [port options]\n"
                "Sets the lock of one password or memory bank of one tag. The tag must be in "
                "the\nsecured state: its access password is zero or --password gives it.\n") +
            kTargetOptions +
            "  --area AREA       kill, access (the two passwords), epc, tid or user\n"
            "  --level LEVEL     open           writeable (passwords: also readable) from any "
            "state\n"
            "                    secured        only from the secured state\n"
            "                    perma-open     open for good (needs --yes)\n"
            "                    perma-secured  never writeable, passwords never readable "
            "(needs --yes)\n"
            "  --yes             confirm a permanent level\n" +
            kPassword + kJson + "Output: '<area> <level>', for example 'user secured'.\n" +
            kTagFailure);
    // There is no kPassword piece here, as runKill passes the kill password and no access
    // password. --yes is part of the usage line without brackets, because the command cannot be
    // undone.
    case Command::Kill:
        return withPortOptions(
            std::string("usage: vq-uhf kill --epc HEX --kill-password HEX --yes [--mask-addr B "
                        "--mask-len L]\n"
                        "                   [port options]\n"
                        "Kills one tag: it never answers again. A tag whose kill password is "
                        "zero cannot be\nkilled.\n") +
            kTargetOptions +
            "  --kill-password HEX  the tag's kill password, 8 hex digits\n"
            "  --yes             confirm: the tag is gone for good\n" +
            std::string(kJson) + "Output: 'killed'.\n" + kTagFailure);
    // kTargetOptions is left out because WriteEPC_G2 takes no EPC or mask; the tag is whichever
    // answers first. The refusal described here is the check in runWriteEpc on the number of
    // distinct EPCs. The old EPC in the output comes from replacedEpc, which gives one when a
    // single tag had answered or exactly one EPC is gone; otherwise the words of replacedEpcText
    // stand in its place.
    case Command::WriteEpc:
        return withPortOptions(
            std::string(
                "usage: vq-uhf write-epc --new-epc HEX [--any] [--password HEX] [port options]\n"
                "Writes a new EPC (and the EPC length in its PC word) into the first "
                "tag that answers\nin the field: keep only that tag near the "
                "antenna. An inventory comes first: when more\nthan one tag answers it, "
                "the write is refused (exit status 1, naming how many answered).\n"
                "  --new-epc HEX     the new EPC, whole words: 4 to {epc-digits} hex digits, a "
                "multiple of 4\n"
                "  --any             write also when several tags answer: whichever answers "
                "first\n") +
            kPassword + kJson +
            "Output: 'wrote EPC <new EPC> (was <old EPC>)'; with --any and several tags, the "
            "old EPC is\nthe one gone from the field after the write.\n" +
            kTagFailure);
    // The two usage lines are the two branches of runProtect: with --any it calls
    // SetMultiReadProtect_G2 and ignores the target, otherwise SetReadProtect_G2 with the EPC and
    // mask. The same 'protected' is printed for both.
    case Command::Protect:
        return withPortOptions(
            std::string("usage: vq-uhf protect --epc HEX --password HEX [--mask-addr B "
                        "--mask-len L] [port options]\n"
                        "       vq-uhf protect --any --password HEX [port options]\n"
                        "Read-protects one tag: it no longer answers inventories or other "
                        "commands until\nunprotected. A zero password is refused before the port "
                        "opens (the reader answers 0x0C to it).\n") +
            kTargetOptions +
            "  --any             instead of --epc: the first tag that answers in the field\n" +
            kNeededPassword + kJson + "Output: 'protected'.\n" + kTagFailure);
    // No target options, since RemoveReadProtect_G2 is given nothing but the password. A protected
    // tag does not answer an inventory, so its EPC could not be looked up first either.
    case Command::Unprotect:
        return withPortOptions(std::string("usage: vq-uhf unprotect --password HEX [port "
                                           "options]\n"
                                           "Lifts the read protection of the first "
                                           "read-protected tag in the field.\n") +
                               kNeededPassword + kJson + "Output: 'unprotected'.\n" + kTagFailure);
    // Neither target nor password is listed, because CheckReadProtected_G2 takes none. Both
    // answers leave with status 0, so a script has to read the output line, or the protected flag
    // of the JSON, to tell them apart.
    case Command::ProtectStatus:
        return withPortOptions(
            std::string("usage: vq-uhf protect-status [port options]\n"
                        "Tells whether the first tag in the field is read-protected.\n") +
            kJson + "Output: 'protected' or 'not protected'.\n" + kTagFailure);
    // One Command covers all three actions, and runEas tells them apart by o.eas. The target and
    // password options belong to set and clear; the check passes neither to the driver. It exits
    // with 0 for 'no alarm' as well, because runEas takes the no-tag result as an answer and not
    // as a failure.
    case Command::Eas:
        return withPortOptions(
            std::string("usage: vq-uhf eas set|clear --epc HEX --password HEX [--mask-addr B "
                        "--mask-len L] [port options]\n"
                        "       vq-uhf eas check [port options]\n"
                        "set and clear change the EAS alarm bit of one tag; check tells whether a "
                        "tag with\nthe bit set is in the field.\n") +
            kTargetOptions + kNeededPassword + kJson +
            "Output: 'eas set', 'eas cleared'; check: 'alarm' or 'no alarm' (exit status 0 "
            "both).\n" +
            kTagFailure);
    // W is a word address and is printed as given: --addr 4 locks words 4 and 5 and prints 'locked
    // block 4'. The range ends at 254 because the block takes in W+1, which is then 255, the last
    // word address the other commands accept.
    case Command::LockBlock:
        return withPortOptions(
            std::string("usage: vq-uhf lock-block --epc HEX --addr W --yes [--password HEX] "
                        "[--mask-addr B --mask-len L]\n"
                        "                         [port options]\n"
                        "Permanently locks the two user-memory words W and W+1 of one tag "
                        "against writes.\n") +
            kTargetOptions +
            "  --addr W          even word address of the block, 0 to 254\n"
            "  --yes             confirm: the block stays locked for good\n" +
            kPassword + kJson + "Output: 'locked block W'.\n" + kTagFailure);
    // The group word alone, without a command after it. Its subcommands are Command values with
    // cases of their own below, so a new one needs a case there as well as its name in this usage
    // line.
    case Command::Iso6b:
        return withPortOptions("usage: vq-uhf 6b inventory|read|write|lock|lock-status "
                               "[options]\n"
                               "ISO 18000-6B tags; run 'vq-uhf 6b <command> --help' for one "
                               "command.\n");
    // This text begins with a bare literal, so kJson has to be wrapped in std::string: a literal
    // and a character pointer cannot be added. {6b-last} is the last valid address and
    // {6b-condition} the number of bytes a condition can compare. An empty field and an answer cut
    // short both end with status 0, so the note on stderr is the sign that the list may be
    // incomplete.
    case Command::Iso6bInventory:
        return withPortOptions(
            "usage: vq-uhf 6b inventory [--condition equal|unequal|greater|less --addr A --data "
            "HEX]\n"
            "                           [port options]\n"
            "Without --condition: the ID of the first 6B tag in the field. With it: the ID of "
            "every\ntag whose memory bytes from address A compare with the given bytes as the "
            "condition\nsays (greater and less: as one big-endian number).\n"
            "  --condition C     equal, unequal, greater or less\n"
            "  --addr A          first byte address compared, 0 to {6b-last}\n"
            "  --data HEX        the bytes compared with, 1 to {6b-condition}\n" +
            std::string(kJson) +
            "Output: one ID per line, {id-digits} hex digits; nothing when no tag answers (exit "
            "status 0).\n"
            "An answer cut short (result 0x16, 0x17 or 0x18) lists the IDs received and adds a "
            "note\non stderr (exit status 0).\n");
    // {6b-last} limits the first address and {6b-read} the count, each on its own. The ID line
    // comes from kId, whose digit count withLimits fills in along with the other keys.
    case Command::Iso6bRead:
        return withPortOptions(std::string("usage: vq-uhf 6b read --id HEX --addr A --count N "
                                           "[port options]\n"
                                           "Reads N bytes from byte address A of a 6B tag.\n") +
                               kId +
                               "  --addr A          first byte address, 0 to {6b-last}\n"
                               "  --count N         number of bytes, 1 to {6b-read}\n" +
                               kJson + "Output: the bytes, 2 hex digits each, on one line.\n" +
                               kTagFailure);
    // The output line appears on a partial write too, together with exit status 1, so a script
    // must look at both: with 8 bytes given and the fourth one locked, N is 3. {6b-write} is a
    // limit of its own, separate from the one for reading.
    case Command::Iso6bWrite:
        return withPortOptions(
            std::string("usage: vq-uhf 6b write --id HEX --addr A --data HEX [port options]\n"
                        "Writes bytes from byte address A of a 6B tag, in order; the write stops "
                        "at the first\nlocked byte.\n") +
            kId +
            "  --addr A          first byte address, 0 to {6b-last}\n"
            "  --data HEX        the bytes, 1 to {6b-write}\n" +
            std::string(kJson) +
            "Output: 'wrote N bytes' ('wrote 1 byte'); also when the write stopped at a\n"
            "locked byte (result 0x10, exit status 1): N then counts the bytes written before "
            "it.\n" +
            kTagFailure);
    // Works on a single byte, so there is an address but no count. --yes stands in the usage line
    // without brackets, as for the other permanent commands.
    case Command::Iso6bLock:
        return withPortOptions(
            std::string("usage: vq-uhf 6b lock --id HEX --addr A --yes [port options]\n"
                        "Permanently locks one byte of a 6B tag against writes.\n") +
            kId +
            "  --addr A          byte address, 0 to {6b-last}\n"
            "  --yes             confirm: the byte stays locked for good\n" +
            std::string(kJson) + "Output: 'locked byte A'.\n" + kTagFailure);
    // Takes the same ID and address as 6b lock but changes nothing, so it has no --yes. The answer
    // is in the output line; the exit status tells only whether the question could be put.
    case Command::Iso6bLockStatus:
        return withPortOptions(
            std::string("usage: vq-uhf 6b lock-status --id HEX --addr A [port options]\n"
                        "Tells whether one byte of a 6B tag is locked.\n") +
            kId + "  --addr A          byte address, 0 to {6b-last}\n" + std::string(kJson) +
            "Output: 'locked' or 'unlocked'.\n" + kTagFailure);
    }
    // Reached by a Command value that has no case above, and needed so that the function returns a
    // string on that path too. The general text holds no {key}, so the later pass through
    // withLimits leaves it as it is.
    return generalHelp();
}

} // namespace

// The keys are filled in last, over the finished text, so that those inside shared pieces such as
// kTargetOptions and kId, and inside the texts of other functions, are replaced in one place. A
// {key} can therefore be used in the text of any command.
std::string commandHelp(Command command) {
    return withLimits(rawHelp(command));
}

std::string versionText() {
    // The std::string comes first so that kVersion can be appended to it. No newline is added; the
    // line end is left to whoever prints the text, unlike the help texts, which end with one.
    return std::string("vq-uhf ") + kVersion;
}

} // namespace vq::cli
