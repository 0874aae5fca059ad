// vq-uhf commission: serials written into tags one at a time, verified, locked when asked, and
// journaled so that a run stopped anyhow is taken up again by the same command.
#include "tag_commissioning.h"

#include "command_support.h"
#include "commands.h"
#include "epcis_output.h"
#include "json_output.h"

#include "base/printable.h"
#include "base/secret_file.h"
#include "commission/commissioner.h"
#include "commission/journal.h"
#include "commission/ledger.h"
#include "commission/password_file.h"
#include "commission/tag_calls.h"
#include "driver/UHFReader_DLL_Head.h"
#include "protocol/codes.h"
#include "protocol/hex.h"
#include "protocol/messages.h"
#include "protocol/reader_params.h"
#include "reads/csv_sink.h"
#include "reads/iso_time.h"
#include "reads/json_text.h"
#include "reads/summary.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace vq::cli {

namespace {

constexpr std::uint64_t kMaxCount = 1'000'000;
constexpr std::uint64_t kMaxSerial = static_cast<std::uint64_t>(
    std::numeric_limits<std::int64_t>::max()); // journal lines carry it as a JSON integer

// Reads a decimal number that fills the whole string. For an unsigned number from_chars takes no
// sign and no leading space, and it reports overflow in ec; comparing end with the end of the text
// refuses trailing characters. So 12 gives 12, while 12x, -1 and an empty text give nothing.
std::optional<std::uint64_t> wholeNumber(const std::string& v) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) {
        return std::nullopt;
    }
    return n;
}

// Whether the CSV header goes out: not with --no-header, and not into a file that has lines
// already (appended to with >>), which has it from the first run.
bool csvHeaderWanted(bool noHeader) {
    struct stat st {};
    return !noHeader &&
           !(::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0);
}

// What a commissioned tag looks like on standard output. A report from the journal knows no
// time per tag (took < 0) and no COM number (com < 0): its CSV leaves ms empty, its JSON
// lines leave both out.
class TagOutput {
public:
    // The device is looked up once and kept as finished JSON, so write() can insert it without
    // quoting. With com < 0 the test stops before deviceOf is called. The CSV header goes out
    // here, ahead of the first tag.
    TagOutput(OutputFormat format, int com, bool header)
        : format_(format), com_(com),
          device_(com < 0 || deviceOf(com).empty() ? "null" : reads::jsonString(deviceOf(com))) {
        if (format_ == OutputFormat::Csv && header) {
            std::cout << "time,serial,epc,tid,uri,locked,ms\n" << std::flush;
        }
    }

    // Prints one tag in the chosen format and flushes, so that its line is out before the run goes
    // on to another tag. A took of 1,234,500 microseconds gives 1234.5 ms; the -1 a report puts
    // there makes timed false, and no time is printed.
    void write(const commission::CommissionedTag& t) {
        const double ms = std::chrono::duration<double, std::milli>(t.took).count();
        const bool timed = t.took.count() >= 0;
        std::string line;
        switch (format_) {
        case OutputFormat::Text:
            line = std::to_string(t.serial) + " " + t.epc + " " + t.tid;
            break;
        // Seven fields in the order of the header the constructor writes; a column added here must
        // also be added there and to the column list in commissionHelp.
        case OutputFormat::Csv:
            line = t.time + "," + std::to_string(t.serial) + "," + t.epc + "," + t.tid + "," +
                   reads::csvField(t.uri) + "," + (t.locked ? "true" : "false") + "," +
                   (timed ? reads::oneDecimal(ms) : "");
            break;
        case OutputFormat::Jsonl:
            line = "{\"time\":" + reads::jsonString(t.time) +
                   ",\"serial\":" + std::to_string(t.serial) +
                   ",\"epc\":" + reads::jsonString(t.epc) + ",\"tid\":" + reads::jsonString(t.tid) +
                   ",\"uri\":" + reads::jsonString(t.uri) +
                   ",\"locked\":" + (t.locked ? "true" : "false") +
                   (timed ? ",\"ms\":" + reads::oneDecimal(ms) : "") +
                   (com_ >= 0 ? ",\"port\":" + std::to_string(com_) + ",\"device\":" + device_ +
                                    ",\"com\":" + std::to_string(com_)
                              : "") +
                   "}";
            break;
        }
        std::cout << line << '\n' << std::flush;
    }

private:
    OutputFormat format_;
    int com_;
    std::string device_; // as JSON: a string, or null
};

// Progress on a terminal: one line redrawn in place, moved out of the way of messages.
class Progress {
public:
    // doneBefore is what earlier runs on the same journal finished. It counts in the done/count
    // display but not in the pace, which rests on doneHere_: with 40 done before and 2 now, the
    // line shows 42 done and a pace from those 2.
    Progress(std::uint64_t count, std::uint64_t doneBefore)
        : terminal_(::isatty(STDERR_FILENO) == 1), count_(count), done_(doneBefore),
          start_(std::chrono::steady_clock::now()) {}

    void tagDone(const commission::CommissionedTag& t) {
        ++done_;
        ++doneHere_;
        last_ = t.epc;
        if (doneHere_ == 1) {
            firstDone_ = std::chrono::steady_clock::now();
        }
        draw();
    }
    // Erases the progress line, prints the message on a line of its own and draws the progress
    // again below it. Without a terminal the erasing and drawing do nothing, and only the message
    // goes out.
    void note(const std::string& text) {
        clear();
        std::cerr << "vq-uhf: " << base::printable(text, 400) << "\n";
        draw();
    }
    void clear() {
        if (terminal_ && drawn_) {
            std::cerr << "\r\033[K" << std::flush;
            drawn_ = false;
        }
    }
    // The pace for the final summary, over the whole time since the start, the wait for the first
    // tag included. draw() measures differently: with tags at 60 s, 90 s and 120 s its line shows
    // (3 - 1) / 1 = 2 tags a minute, while this gives 3 / 2 = 1.5 at that moment.
    double tagsPerMinute() const {
        const double minutes =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() / 60;
        return minutes > 0 ? static_cast<double>(doneHere_) / minutes : 0;
    }
    std::chrono::steady_clock::duration elapsed() const {
        return std::chrono::steady_clock::now() - start_;
    }

private:
    void draw() {
        if (!terminal_) {
            return;
        }
        // The pace between the first tag and the latest: the wait for the first tag is not
        // the run's.
        std::string pace;
        // A pace needs two tags, since the first only starts the clock: doneHere_ - 1 tags were
        // done between the first one and now. The figure is worked out only when the line is
        // drawn, so it stands still in between.
        if (doneHere_ >= 2) {
            const double minutes =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - firstDone_)
                    .count() /
                60;
            pace = ", " + reads::oneDecimal(static_cast<double>(doneHere_ - 1) / minutes) +
                   " tags/min";
        }
        std::cerr << "\r\033[Kcommissioning: " << done_ << "/" << count_ << " done" << pace
                  << (last_.empty() ? "" : ", last " + last_) << std::flush;
        drawn_ = true;
    }

    bool terminal_;
    std::uint64_t count_;
    std::uint64_t done_;
    std::uint64_t doneHere_ = 0;
    std::string last_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point firstDone_;
};

// A spoiled answer to the open's Connect (a CRC error, a cut or lost frame) is a fault of the
// line, not of the reader: the open is tried twice more before the run gives up.
constexpr int kOpenAttempts = 3;

bool spoiledAnswer(std::int32_t result) {
    const auto code = static_cast<std::uint8_t>(result & 0xFF);
    return code == proto::status::CommError || code == proto::status::CrcError ||
           code == proto::status::LengthError;
}

// The run's inventories wait the reader's scan time when an answer is lost: the shortest one
// is set for the run, and the reader's own is set again when the run ends, however it ends
// (a signal ends it between two tags, and this object with it).
class ShortScanTime {
public:
    // Leaves the reader as it is when its information cannot be read or its scan time is already
    // no longer than the shortest. readers_ is filled only after the write succeeded, so the
    // destructor restores a value only if one was replaced. The calls take the address by pointer,
    // so each gets a fresh copy.
    ShortScanTime(std::int32_t handle, std::uint8_t address) : handle_(handle), address_(address) {
        std::uint8_t version[2] = {}, type = 0, tr = 0, high = 0, low = 0, power = 0, scan = 0;
        std::uint8_t a = address_;
        if (GetReaderInformation(&a, version, &type, &tr, &high, &low, &power, &scan, handle_) !=
                0 ||
            scan <= proto::kMinScanTime) {
            return;
        }
        std::uint8_t shortest = proto::kMinScanTime;
        a = address_;
        if (WriteScanTime(&a, &shortest, handle_) == 0) {
            readers_ = scan;
        }
    }
    // Needs the port still open, so this object must be destroyed before the OpenPort. The old
    // value is written up to three times, as a single failed write would otherwise leave the
    // reader on the short time. After the last failure the operator is told the value to set,
    // where 10 stands for one second.
    ~ShortScanTime() {
        if (readers_) {
            for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
                std::uint8_t a = address_;
                std::uint8_t scan = *readers_;
                if (WriteScanTime(&a, &scan, handle_) == 0) {
                    return;
                }
            }
            std::cerr << "vq-uhf: the reader's scan time could not be set back to "
                      << static_cast<int>(*readers_) << " x 100 ms: set it with vq-uhf config\n";
        }
    }
    ShortScanTime(const ShortScanTime&) = delete;
    ShortScanTime& operator=(const ShortScanTime&) = delete;

private:
    std::int32_t handle_;
    std::uint8_t address_;
    std::optional<std::uint8_t> readers_; // the reader's own, while the run's is set
};

// Lists at most 20 serials and then the number of those left: 23 serials give the first 20
// followed by "and 3 more". An empty list gives an empty text.
std::string serialsText(const std::vector<std::uint64_t>& serials) {
    std::string text;
    for (std::size_t i = 0; i < serials.size() && i < 20; ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(serials[i]);
    }
    if (serials.size() > 20) {
        text += " and " + std::to_string(serials.size() - 20) + " more";
    }
    return text;
}

std::string summary(const commission::Report& r, const CommissionArgs& a, const Progress& p) {
    // The last serial shown allows for the retired ones, as each is replaced by a further serial
    // after the range: a start of 100, a count of 10 and 2 retired give 100 + 10 + 2 - 1, so "100
    // to 111". The parts after the pace are added only when they apply, so a run without incidents
    // ends its text with tags/min.
    std::string text =
        "commissioned " + std::to_string(r.done) + " of " + std::to_string(r.count) + " serials (" +
        std::to_string(a.serialStart) + " to " +
        std::to_string(a.serialStart + a.count + r.retired.size() - 1) + "), " +
        std::to_string(r.doneThisRun) + " in this run, " +
        reads::formatElapsed(std::chrono::duration_cast<reads::Clock::duration>(p.elapsed())) +
        ", " + reads::oneDecimal(p.tagsPerMinute()) + " tags/min";
    if (!r.unfinished.empty()) {
        text += "; unfinished (their tags may hold their EPCs; run again to finish them): " +
                serialsText(r.unfinished);
    }
    if (!r.retired.empty()) {
        text += "; retired, never given again: " + serialsText(r.retired);
    }
    if (r.alreadyCommissioned != 0) {
        text += "; " + std::to_string(r.alreadyCommissioned) + " already commissioned, left alone";
    }
    if (r.otherGs1 != 0) {
        text += "; " + std::to_string(r.otherGs1) + " holding another GS1 EPC, left alone";
    }
    if (r.stopped) {
        text += "; stopped by a signal";
    }
    if (r.timedOut) {
        text += "; no tag came within --wait";
    }
    return text;
}

} // namespace

Problem readTagTemplate(Options& o, const std::string& v) {
    auto parsed = gs1::SerialTemplate::parse(v);
    if (const auto* why = std::get_if<std::string>(&parsed)) {
        return "--tag-uri " + quoted(v) + ": " + *why;
    }
    o.commission.tagTemplate = std::get<gs1::SerialTemplate>(std::move(parsed));
    return std::nullopt;
}

Problem readSerialStart(Options& o, const std::string& v) {
    const auto n = wholeNumber(v);
    if (!n || *n > kMaxSerial) {
        return "--serial-start takes a serial 0 to " + std::to_string(kMaxSerial) + ", not " +
               quoted(v);
    }
    o.commission.serialStart = *n;
    return std::nullopt;
}

// Zero is refused, which checkCommission and summary rely on when they subtract 1 from the
// unsigned count.
Problem readCount(Options& o, const std::string& v) {
    const auto n = wholeNumber(v);
    if (!n || *n < 1 || *n > kMaxCount) {
        return "--count takes a number of tags 1 to " + std::to_string(kMaxCount) + ", not " +
               quoted(v);
    }
    o.commission.count = *n;
    return std::nullopt;
}

Problem readJournal(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--journal takes a file name");
    }
    o.commission.journal = v;
    return std::nullopt;
}

// Takes a number of seconds that fills the whole text. The test is written as !(s > 0) because
// from_chars also reads nan, for which s <= 0 is false as well: that form would let it through,
// this one refuses it. inf parses too and then fails against kMaxWaitSeconds.
std::optional<double> seconds(const std::string& v) {
    double s = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !(s > 0) ||
        s > kMaxWaitSeconds) {
        return std::nullopt;
    }
    return s;
}

std::string secondsProblem(const char* option, const std::string& v) {
    return std::string(option) + " takes seconds, more than 0 and at most " +
           std::to_string(static_cast<long>(kMaxWaitSeconds)) + ", not " + quoted(v);
}

Problem readWait(Options& o, const std::string& v) {
    const auto s = seconds(v);
    if (!s) {
        return secondsProblem("--wait", v);
    }
    o.commission.waitSeconds = *s;
    return std::nullopt;
}

Problem readDoubtTimeout(Options& o, const std::string& v) {
    const auto s = seconds(v);
    if (!s) {
        return secondsProblem("--doubt-timeout", v);
    }
    o.commission.doubtTimeoutSeconds = *s;
    return std::nullopt;
}

Problem readAccessPasswordFile(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--access-password-file takes a file name");
    }
    o.commission.passwordFile = v;
    return std::nullopt;
}

Problem readKillPasswordFile(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--kill-password-file takes a file name");
    }
    o.commission.killPasswordFile = v;
    return std::nullopt;
}

// The bytes are turned back into hex instead of keeping the text as typed, so userData has exactly
// two digits a byte, which the length test in checkCommission counts on. 3008E280 is 4 bytes, two
// words, and is accepted; 3008E2 is 3 bytes, a word and a half, and is refused.
Problem readUserData(Options& o, const std::string& v) {
    const auto bytes = proto::parseHex(v);
    // Its length against what one write request carries: in checkCommission, which knows the
    // EPC length.
    if (!bytes || bytes->empty() || bytes->size() % 2 != 0) {
        return "--user-data takes whole 16-bit words of hex (4 hex digits each), not " + quoted(v);
    }
    o.commission.userData = proto::toHex(*bytes);
    return std::nullopt;
}

Problem readLedger(Options& o, const std::string& v) {
    if (v.empty()) {
        return std::string("--ledger takes a file name");
    }
    o.commission.ledger = v;
    return std::nullopt;
}

// Checks the options against each other and returns the first conflict. Besides the verdict it
// leaves the passwords and their warnings in o.commission for the run. The order matters: that
// --tag-uri and --count were given is settled before the template is dereferenced and 1 is taken
// from the count.
Problem checkCommission(Options& o, const GivenOptions& given) {
    CommissionArgs& a = o.commission;
    if (o.commissionReport) {
        // Options that matter only when tags are written. --format, --no-header and --epcis are
        // not listed, because a report uses them too. A new option that steers the writing belongs
        // here, or a report would silently ignore it.
        for (const char* option :
             {"--tag-uri", "--serial-start", "--count", "--wait", "--doubt-timeout", "--lock",
              "--lock-user", "--permalock", "--yes", "--user-data", "--kill-password-file",
              "--access-password-file", "--overwrite", "--ledger", "--allow-overlap"}) {
            if (given.contains(option)) {
                return "--report reads the journal alone: " + std::string(option) +
                       " does not go with it";
            }
        }
        return std::nullopt;
    }
    if (!given.contains("--tag-uri") || !given.contains("--serial-start") ||
        !given.contains("--count")) {
        return std::string("commission needs --tag-uri, --serial-start, --count and --journal "
                           "(or --report and --journal)");
    }
    for (const char* option : {"--lock-user", "--permalock"}) {
        if (given.contains(option) && !o.lock) {
            return std::string(option) + " goes with --lock";
        }
    }
    if (o.permalock && !o.yes) {
        return std::string("--permalock makes the locks permanent, no password opens them "
                           "again: add --yes");
    }
    if (given.contains("--yes") && !o.permalock) {
        return std::string("--yes goes with --permalock");
    }
    // Unequal means one without the other. --lock alone makes the left side false and the right
    // side true, and the message asks for the file; the file alone is the reverse and gives the
    // second message. Both together or neither pass.
    if (given.contains("--access-password-file") != o.lock) {
        return std::string(o.lock ? "--lock needs --access-password-file: the access password "
                                    "comes only from a file"
                                  : "--access-password-file goes with --lock");
    }
    // Written with differences so that nothing overflows: serialStart is at most kMaxSerial and
    // count at least 1. A start at kMaxSerial with a count of 1 compares 0 > 0 and passes; with a
    // count of 2 it is 1 > 0 and is refused.
    if (a.count - 1 > kMaxSerial - a.serialStart) {
        return "--serial-start " + std::to_string(a.serialStart) + " and --count " +
               std::to_string(a.count) + " run past serial " + std::to_string(kMaxSerial);
    }
    // The serials' fields grow with the serial, so the first and the last tell for all.
    for (const std::uint64_t serial : {a.serialStart, a.serialStart + a.count - 1}) {
        const gs1::EncodeResult epc = a.tagTemplate->epc(serial);
        if (!epc.ok()) {
            return "--serial-start/--count: serial " + std::to_string(serial) +
                   " does not fit --tag-uri: " + epc.error;
        }
        if (epc.epc.size() > proto::kMaxEpcBytes) {
            return "--tag-uri: its EPCs are longer than the " +
                   std::to_string(proto::kMaxEpcBytes) + " bytes a tag holds";
        }
        // userData is hex, so half its length is the number of bytes: 8 digits are 4 bytes. The
        // room in a write request depends on the EPC length, which is why the EPC is encoded
        // first.
        if (a.userData.size() / 2 > proto::maxWriteBytesPerRequest(epc.epc.size())) {
            return "--user-data: more than the " +
                   std::to_string(proto::maxWriteBytesPerRequest(epc.epc.size())) +
                   " bytes one write request carries to a tag of this EPC";
        }
    }
    // The password files are read last, so that no password is fetched for a command line already
    // refused for a conflict among its options. An empty password in the result is the failure; a
    // warning does not stop the command and is kept for runCommission to print.
    if (o.lock) {
        const commission::PasswordFile p = commission::readAccessPasswordFile(a.passwordFile);
        if (!p.password) {
            return "--access-password-file: " + p.error;
        }
        a.accessPassword = p.password;
        a.passwordWarning = p.warning;
    }
    if (given.contains("--kill-password-file")) {
        if (!o.lock) {
            return std::string("--kill-password-file goes with --lock, which keeps the kill "
                               "password from being read or changed without the access password");
        }
        const commission::PasswordFile k = commission::readKillPasswordFile(a.killPasswordFile);
        if (!k.password) {
            return "--kill-password-file: " + k.error;
        }
        a.killPassword = k.password;
        a.killPasswordWarning = k.warning;
    }
    return std::nullopt;
}

// --epcis FILE: one ObjectEvent (ADD, bizStep commissioning) per done tag, with the EPC's pure
// identity URI; opened before anything else of the command, so that a file that cannot be
// written ends it before a tag is touched. Nothing (and true) without --epcis; false, said on
// stderr, when the file cannot be the document.
bool openEpcis(const Options& o, std::unique_ptr<EpcisOutput>& out) {
    // out stays null without --epcis, and the two helpers below take null as nothing to do, so
    // their callers need no test of their own. A null from open() is the failure, and both callers
    // then end with status 2.
    return o.epcisFile.empty() || (out = EpcisOutput::open(o.epcisFile)) != nullptr;
}

void epcisTagDone(EpcisOutput* out, std::chrono::system_clock::time_point when,
                  const std::string& epcHex) {
    if (out != nullptr) {
        out->append(epcis::commissioning(when, epcis::epcUriOfHex(epcHex), out->readPoint()));
    }
}

// True without --epcis; otherwise whether the file took every event.
bool finishEpcis(EpcisOutput* out) {
    return out == nullptr || out->finish();
}

// vq-uhf commission --report: every done tag from the journal alone, as the run printed it (the
// record of a lot, also for a tag whose output line a kill lost), and on stderr what became of
// the other serials.
int runCommissionReport(const Options& o) {
    // Rebuilds the lot in a fixed order: read all events, take the run's settings from the first,
    // parse the template they name, replay the events into a state, then print. A failure in any
    // step before the printing ends the report, so no tag lines reach standard output from a
    // journal that does not hold together.
    const std::string& path = o.commission.journal;
    auto read = commission::Journal::read(path);
    if (const auto* why = std::get_if<std::string>(&read)) {
        std::cerr << "vq-uhf: " << *why << "\n";
        return kExitFailure;
    }
    const auto& events = std::get<std::vector<commission::Event>>(read);
    const std::string named = "the journal '" + base::printable(path) + "'";
    if (events.empty() || !events.front().run) {
        std::cerr << "vq-uhf: " << named << " does not begin with the line of a run\n";
        return kExitFailure;
    }
    const commission::RunSettings run = *events.front().run;
    auto parsed = gs1::SerialTemplate::parse(run.tagTemplate);
    if (const auto* why = std::get_if<std::string>(&parsed)) {
        std::cerr << "vq-uhf: " << named << ": its template: " << *why << "\n";
        return kExitFailure;
    }
    const auto& tmpl = std::get<gs1::SerialTemplate>(parsed);
    auto state = commission::stateOfJournal(
        events, run, [&](std::uint64_t serial) { return proto::toHex(tmpl.epc(serial).epc); });
    if (const auto* why = std::get_if<std::string>(&state)) {
        std::cerr << "vq-uhf: " << named << ": " << *why << "\n";
        return kExitFailure;
    }
    const auto& s = std::get<commission::RunState>(state);

    std::unique_ptr<EpcisOutput> epcisOut;
    if (!openEpcis(o, epcisOut)) {
        return 2;
    }
    if (epcisOut) {
        // No reader here: the journal stands for the station.
        epcisOut->setReadPoint(o, path);
    }
    TagOutput output(o.format, -1, csvHeaderWanted(o.noHeader));
    // Keyed by serial, a later line replacing an earlier one: a serial that failed twice shows its
    // second reason below, though failures counts both attempts.
    std::map<std::uint64_t, std::string> lastFailure;
    std::map<std::uint64_t, std::string> retiredWhy;
    std::uint64_t failures = 0;
    for (const commission::Event& e : events) {
        switch (e.step) {
        case commission::Step::Done: {
            commission::CommissionedTag t;
            t.time = e.time;
            t.serial = e.serial;
            t.epc = e.epc;
            t.uri = tmpl.uri(e.serial);
            t.tid = e.tid;
            t.locked = run.lock;
            t.took = std::chrono::microseconds(-1);
            output.write(t);
            // The journal's time of the done line is when the tag was given its EPC.
            epcisTagDone(epcisOut.get(),
                         reads::parseIsoUtc(e.time).value_or(std::chrono::system_clock::now()),
                         e.epc);
            break;
        }
        case commission::Step::Failed:
            ++failures;
            lastFailure[e.serial] = e.result;
            break;
        case commission::Step::Retired:
            retiredWhy[e.serial] = "tag " + e.tid + ": " + e.result;
            break;
        default:
            break;
        }
    }
    std::uint64_t inDoubt = 0, written = 0, verified = 0;
    const std::vector<std::uint64_t> unfinished = s.unfinished();
    // Splits the unfinished serials by the state they reached. The default case is reported as
    // verified, so a further kind of unfinished state would be counted there until it gets a case
    // of its own.
    for (const std::uint64_t serial : unfinished) {
        switch (s.record(serial).state) {
        case commission::SerialState::InDoubt:
            ++inDoubt;
            break;
        case commission::SerialState::Written:
            ++written;
            break;
        default:
            ++verified;
            break;
        }
    }
    std::cerr << "vq-uhf: " << named << ": " << run.tagTemplate << ", serials from "
              << run.serialStart << ", " << run.count << " tags: done " << s.doneCount()
              << ", in doubt " << inDoubt << ", written " << written << ", verified " << verified
              << ", retired " << s.retiredCount() << "; " << failures << " failed attempts\n";
    for (const auto& [serial, why] : retiredWhy) {
        std::cerr << "vq-uhf: retired " << serial << ": " << base::printable(why, 400) << "\n";
    }
    for (const std::uint64_t serial : unfinished) {
        // A serial that failed and was done later is not among the unfinished, so its failure
        // shows only in the count above. One left without a failed step, as after a kill, has no
        // entry here and is printed without a reason.
        const auto failure = lastFailure.find(serial);
        std::cerr << "vq-uhf: unfinished " << serial << ": tag " << s.record(serial).tid
                  << (failure == lastFailure.end()
                          ? std::string()
                          : ", last failure: " + base::printable(failure->second, 400))
                  << "\n";
    }
    return finishEpcis(epcisOut.get()) ? 0 : kExitFailure;
}

// The order of the steps keeps tags from being touched too early: the EPCIS file, the journal and
// the ledger must each be accepted before the port opens, and only an open port leads to the
// Commissioner. Status 2 marks a refused EPCIS file, journal line or serial range, kExitFailure a
// failure in carrying out the work.
int runCommission(const Options& o) {
    if (o.commissionReport) {
        return runCommissionReport(o);
    }
    const CommissionArgs& a = o.commission;
    for (const std::string* warning : {&a.passwordWarning, &a.killPasswordWarning}) {
        if (!warning->empty()) {
            std::cerr << "vq-uhf: " << *warning << "\n";
        }
    }
    std::unique_ptr<EpcisOutput> epcisOut;
    if (!openEpcis(o, epcisOut)) {
        return 2;
    }
    commission::Settings settings;
    // Positional, so the order must follow the members of the run settings. Only this part of
    // settings goes to JournalCheck; the passwords, the wait, the doubt timeout and overwrite stay
    // outside it, so that check does not hold a run taken up again to their earlier values.
    settings.run = {
        a.tagTemplate->text(), a.serialStart, a.count, o.lock, a.userData, o.lockUser, o.permalock};
    settings.accessPassword = a.accessPassword;
    settings.killPassword = a.killPassword;
    if (a.waitSeconds) {
        settings.wait = std::chrono::milliseconds(std::llround(*a.waitSeconds * 1000));
    }
    const gs1::SerialTemplate& tmpl = *a.tagTemplate;
    // Each line is checked against the run as it is read; nothing else of it is kept.
    commission::JournalCheck check(
        settings.run, [&](std::uint64_t serial) { return proto::toHex(tmpl.epc(serial).epc); });
    // Tells two failures of open() apart: a line that check.add rejected gives status 2, any other
    // failure to open the journal gives kExitFailure. In both cases opened holds the text to
    // print.
    bool refused = false;
    auto opened = commission::Journal::open(
        a.journal, [&](commission::Event&& e, std::size_t line) -> std::optional<std::string> {
            auto why = check.add(e, line);
            refused = why.has_value();
            return why;
        });
    if (const auto* why = std::get_if<std::string>(&opened)) {
        if (refused) {
            std::cerr << "vq-uhf: the journal '" << base::printable(a.journal) << "': " << *why
                      << "\n";
            return 2;
        }
        std::cerr << "vq-uhf: " << *why << "\n";
        return kExitFailure;
    }
    commission::Journal& journal = std::get<commission::Journal>(opened);
    std::variant<commission::RunState, std::string> state = std::move(check.state());
    // The serials are taken in the ledger before the port opens: a run that would give
    // another journal's EPCs never writes a tag.
    std::string ledger = a.ledger;
    std::string error;
    if (ledger.empty() && (ledger = commission::defaultLedgerPath(&error)).empty()) {
        std::cerr << "vq-uhf: " << error << "\n";
        return kExitFailure;
    }
    // The id under which the ledger keeps this journal's serials. The first range, each further
    // serial in takeSerial and the give-back after a failed open all use it, so that they concern
    // the same owner.
    const std::string journalId = commission::journalId(a.journal);
    const commission::Taken taken = commission::takeRanges(
        ledger, journalId, commission::serialRanges(tmpl, a.serialStart, a.count), o.allowOverlap);
    if (!taken.ok) {
        std::cerr << "vq-uhf: " << taken.error << "\n";
        return 2;
    }
    if (!journal.note().empty()) {
        std::cerr << "vq-uhf: " << journal.note() << "\n";
    }
    settings.overwrite = o.overwrite;
    settings.doubtTimeout = std::chrono::milliseconds(std::llround(a.doubtTimeoutSeconds * 1000));

    std::optional<OpenPort> openPort;
    // Leaves on the first of three conditions: the port is open, the failure is not a spoiled
    // answer, or this was the third attempt. emplace destroys the previous OpenPort before it
    // builds the next, so two never exist at once.
    for (int attempt = 1;; ++attempt) {
        openPort.emplace(o);
        if (openPort->ok() || !spoiledAnswer(openPort->result()) || attempt == kOpenAttempts) {
            break;
        }
    }
    OpenPort& port = *openPort;
    if (!port.ok()) {
        // Nothing was journaled: the serials go back to the ledger with the journal unmade.
        if (taken.added && journal.created()) {
            if (const auto why = commission::giveBackRanges(ledger, journalId)) {
                std::cerr << "vq-uhf: " << *why << "\n";
            }
        }
        return fail("opening the port", port.result());
    }
    if (epcisOut) {
        epcisOut->setReadPoint(o, EpcisOutput::readerName(port.device(), port.handle()));
    }
    // Declared after openPort, so it is destroyed first and can still reach the reader to restore
    // the scan time.
    const ShortScanTime scanTime(port.handle(), *port.address());
    commission::TagCalls tags(port.handle(), *port.address());
    TagOutput output(o.format, port.handle(), csvHeaderWanted(o.noHeader));
    // Reads doneCount() before the state is moved into the Commissioner below; after the move it
    // must not be asked.
    Progress progress(a.count, std::get<commission::RunState>(state).doneCount());
    // The hooks hold references to locals of this function, which are declared before the
    // Commissioner and so outlive it.
    commission::Commissioner::Hooks hooks;
    // The progress line is erased before the tag's own line is printed, since both may go to the
    // same terminal, and tagDone draws it anew at the end.
    hooks.done = [&](const commission::CommissionedTag& t) {
        progress.clear();
        output.write(t);
        epcisTagDone(epcisOut.get(), std::chrono::system_clock::now(), t.epc);
        progress.tagDone(t);
    };
    hooks.note = [&](const std::string& text) { progress.note(text); };
    hooks.stopRequested = [] { return stopSignal() != 0; };
    // Reserves one more serial in the ledger, beyond the range taken above, as when the next
    // serial takes the place of a retired one. Returning nothing means the serial may be used; a
    // text is the reason it may not. --allow-overlap applies here as it does to the first range.
    hooks.takeSerial = [&](std::uint64_t serial) -> std::optional<std::string> {
        if (serial > kMaxSerial) {
            return std::string("past the last serial a journal holds");
        }
        const commission::Taken more = commission::takeRanges(
            ledger, journalId, commission::serialRanges(tmpl, serial, 1), o.allowOverlap);
        return more.ok ? std::nullopt : std::optional(more.error);
    };
    commission::Commissioner commissioner(tags, journal,
                                          std::move(std::get<commission::RunState>(state)),
                                          *a.tagTemplate, settings, std::move(hooks));
    const commission::Report report = commissioner.run();
    progress.clear();
    // An error from the run does not end the function: the summary still says how far it got, and
    // the EPCIS document is still finished for the tags that were done.
    if (!report.error.empty()) {
        std::cerr << "vq-uhf: " << report.error << "\n";
    }
    std::cerr << "vq-uhf: " << summary(report, a, progress) << "\n";
    const bool written = finishEpcis(epcisOut.get());
    // Both must hold: a run with each of its tags done still fails when the EPCIS document could
    // not be finished.
    return report.complete() && written ? 0 : kExitFailure;
}

// The limits of --count and of the password file's size are inserted from their constants. Other
// figures are typed into the text and have to be changed by hand together with the code, such as
// the default of 30 seconds, which repeats doubtTimeoutSeconds in CommissionArgs. The leading
// std::string is what lets the + operators join the literals with the numbers.
std::string commissionHelp() {
    return std::string(
               "usage: vq-uhf commission --tag-uri TEMPLATE --serial-start N --count K "
               "--journal FILE\n"
               "                         [--wait SECONDS] [--doubt-timeout SECONDS]\n"
               "                         [--lock --access-password-file F [--kill-password-file "
               "F]\n"
               "                          [--lock-user] [--permalock --yes]]\n"
               "                         [--overwrite]\n"
               "                         [--user-data HEX]\n"
               "                         [--ledger FILE] [--allow-overlap]\n"
               "                         [--format text|csv|jsonl] [--no-header] [port options]\n"
               "       vq-uhf commission --report --journal FILE [--format text|csv|jsonl] "
               "[--no-header]\n"
               "Gives K tags, one at a time, the EPCs of the serials N to N+K-1. For each: waits "
               "until\nexactly one tag the journal does not know is in the field (several: says "
               "so once and\nwaits, writing nothing), reads its TID, writes the EPC, reads it "
               "back and, with --lock,\nlocks it. Every step is journaled and synced to disk "
               "before it begins and after it\nends, so a run stopped anyhow (a crash, kill -9, a "
               "power cut) is taken up by the same\ncommand on the same journal: no serial is "
               "given twice and no finished tag is written\nagain "
               "(docs/commissioning.md).\n"
               "  --tag-uri T       a tag URI with {serial} in place of the serial, as\n"
               "                    urn:epc:tag:sgtin-96:1.0614141.812345.{serial}\n"
               "  --serial-start N  the first serial\n"
               "  --count K         the number of tags, 1 to ") +
           std::to_string(kMaxCount) +
           "\n"
           "  --journal FILE    the run's journal, JSON lines: created when missing, taken up "
           "when not\n"
           "  --wait SECONDS    give up when no tag came for so long (default: wait as long as "
           "it takes)\n"
           "  --doubt-timeout S retire a serial whose tag left unfinished after S seconds "
           "(default 30):\n"
           "                    it is never given again, and the next serial takes its place\n"
           "  --kill-password-file F  with --lock: the kill password written into each tag "
           "before the\n"
           "                    locks, from a file as the access password\n"
           "  --overwrite       write tags that hold a GS1 EPC too (default: blank tags only)\n"
           "  --user-data HEX   words written into each tag's user bank from word 0 and read "
           "back\n"
           "  --ledger FILE     the ledger of serials given across journals (default\n"
           "                    $XDG_STATE_HOME/vq-uhf/ledger.jsonl); a range another journal "
           "has is\n"
           "                    refused unless --allow-overlap\n"
           "  --report          print every done tag of --journal, no reader; on stderr the "
           "counts\n"
           "                    per state and the retired and unfinished serials\n"
           "  --no-header       no CSV header (none either when appending to a file with "
           "lines)\n"
           "  --epcis FILE      also write an EPCIS 2.0 document: one ObjectEvent (ADD, bizStep\n"
           "                    commissioning) per done tag, also with --report; a file of an\n"
           "                    earlier run is continued, any other existing file refused\n"
           "  --epcis-read-point URI  the readPoint of the events (default\n"
           "                    urn:vq-uhf:reader:HOST:DEVICE, with --report HOST:JOURNAL)\n"
           "  --lock            write the access password into each tag, lock the EPC bank and "
           "both\n"
           "                    passwords against writing without it, and check\n"
           "  --lock-user       with --lock: lock the user bank against writing without it too\n"
           "  --permalock       with --lock: make the locks permanent (the passwords then "
           "readable\n"
           "                    by no one, the locked banks never writable again); needs --yes\n"
           "  --access-password-file F  with --lock: the file whose first line is the access\n"
           "                    password, 8 hex digits (a regular file of at most " +
           std::to_string(base::kMaxSecretFileBytes) +
           " bytes)\n"
           "  --format F        text (default): serial, EPC and TID; csv: "
           "time,serial,epc,tid,uri,locked,ms;\n"
           "                    jsonl: a JSON object per tag\n"
           "Output: a line per tag commissioned, as it is done. On stderr: progress on a "
           "terminal\n(done/K, tags per minute, the last EPC), what needs the operator (several "
           "tags in the\nfield, a failed step and what the tag holds) and a summary at the "
           "end.\n"
           "Exit status: 0 when K tags are done, 1 otherwise (a tag failed, --wait ran "
           "out,\nthe reader or the journal failed), 2 for a bad command line, a journal "
           "begun with other\noptions or with a line that does not follow, or serials another "
           "journal has; 128+N\nafter signal N, which ends the run between two tags.\n";
}

} // namespace vq::cli
