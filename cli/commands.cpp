/*
 * Lists the serial ports, shows one reader's settings and reads tag memory, printing each result
 * as text or JSON. The list opens and closes the ports that may be probed one after another, while
 * the other two commands hold an OpenPort until they return. Failures of those two go through fail
 * or failTag, whose value becomes the exit status; a port without a reader is just a row of the
 * list. The number of a stop signal is also kept here, for loops to poll.
 */
#include "commands.h"

#include "command_support.h"
#include "json_output.h"

#include "UHFReader_DLL_Head.h"
#include "base/printable.h"
#include "config/reader_info.h"
#include "driver/com_registry.h"
#include "driver/port_map.h"
#include "log/UHFReader_Head.h"
#include "protocol/hex.h"
#include "protocol/messages.h"
#include "protocol/reader_params.h"
#include "reader_text.h"
#include "vq_uhf_ext.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace vq::cli {

namespace {

// Of a type that a signal handler may write while the program reads it; 0 means that no signal has
// come.
volatile std::sig_atomic_t gStopSignal = 0;

// What a probe of one port found: the reader's address and version, or why none answered.
struct Probe {
    bool probed = false;
    bool answers = false;
    std::uint8_t address = 0;
    std::uint8_t version[2] = {};
    std::int32_t result = 0; // of the open, when no reader answered
    std::string error;       // the driver's detail of it
};

// Three outcomes come back in one struct: not probed, probed without an answer (result and error
// say why), or probed and answered (address and version are filled). probed is set before the
// open, so a failed open still counts as a probe.
Probe probe(const ports::PortEntry& entry, const Options& o) {
    Probe p;
    if (!ports::probedAutomatically(entry)) {
        return p;
    }
    p.probed = true;
    std::uint8_t adr = o.address;
    std::int32_t handle = -1;
    p.result = OpenComPort(entry.com, &adr, o.baudCode, &handle);
    if (p.result != 0) {
        p.error = VqUhf_LastErrorText();
        return p;
    }
    std::uint8_t b = 0;
    GetReaderInformation(&adr, p.version, &b, &b, &b, &b, &b, &b, handle);
    CloseSpecComPort(handle);
    p.answers = true;
    p.address = adr;
    return p;
}

// The keys address and version are in every object, null when no reader answered, so a consumer
// can rely on them. The result fields appear only after a probe that failed, not for a port that
// was left alone.
std::string portJson(const ports::PortEntry& entry, const ports::StableNames& names,
                     const Probe& p) {
    JsonObject json;
    json.number("port", entry.com)
        .text("device", entry.device)
        .text("kind", ports::originName(entry.origin))
        .raw("by_id", jsonStrings(names.byId))
        .raw("by_path", jsonStrings(names.byPath))
        .flag("probed", p.probed);
    if (p.answers) {
        json.number("address", p.address)
            .text("version", config::versionText(p.version[0], p.version[1]));
    } else {
        json.null("address").null("version");
    }
    if (p.probed && !p.answers) {
        resultFields(json, p.result, failureText(p.result), p.error);
    }
    return json.str();
}

} // namespace

// Does nothing but store the number, which keeps it fit to be called from a signal handler.
void requestStop(int signal) {
    gStopSignal = signal;
}

int stopSignal() {
    return gStopSignal;
}

namespace {

// A column of the table: text padded to width bytes, and the space before the next column.
std::string padded(std::string text, std::size_t width) {
    // Longer text is not cut; it pushes the rest of the row to the right. With width 6, COM12 gets
    // one fill space and the separator, 7 bytes in all, the same as the heading PORT.
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text + ' ';
}

} // namespace

int runPorts(const Options& o) {
    // A refused registry hides its entries from the list; the reason goes where a person sees it.
    for (const std::string& problem : ports::registryProblems()) {
        std::cerr << "vq-uhf: " << base::printable(problem, 1024) << "\n";
    }
    const auto present = ports::presentPorts();
    std::vector<std::string> objects;
    // With --json an empty list goes on to the end and prints an empty array, so the output stays
    // JSON.
    if (present.empty() && !o.json) {
        std::cout << "No serial ports found: no /dev/ttyUSB*, /dev/ttyACM* or /dev/ttyS* device "
                     "and no registered simulator.\n";
        return 0;
    }
    if (!o.json) {
        std::cout << padded("PORT", 6) << padded("DEVICE", 16) << padded("KIND", 14) << "READER\n";
    }
    // A device path comes from the registry or a link, which anyone can name: escaped, so that
    // it cannot break the table's lines or reach the terminal as a control sequence.
    const auto shown = [](const std::string& value) { return base::printable(value, 1024); };
    for (const auto& entry : present) {
        const Probe p = probe(entry, o);
        const ports::StableNames names = ports::stableNames(entry.device);
        if (o.json) {
            objects.push_back(portJson(entry, names, p));
            continue;
        }
        std::string reader;
        if (!p.probed) {
            reader = "not probed (open it with --port " + std::to_string(entry.com) + ")";
        } else if (p.answers) {
            char text[64];
            std::snprintf(text, sizeof text, "answers: address %02X, version %s", p.address,
                          config::versionText(p.version[0], p.version[1]).c_str());
            reader = text;
        } else {
            reader = "no reader" + (p.error.empty() ? std::string() : ": " + shown(p.error));
        }
        std::cout << padded("COM" + std::to_string(entry.com), 6) << padded(shown(entry.device), 16)
                  << padded(ports::originName(entry.origin), 14) << reader << "\n";
        for (const auto& [kind, links] :
             {std::pair{"by-id:  ", &names.byId}, std::pair{"by-path:", &names.byPath}}) {
            for (const std::string& link : *links) {
                std::cout << "       " << kind << " " << shown(link) << "\n";
            }
        }
    }
    if (o.json) {
        std::cout << jsonArray(objects) << "\n";
    }
    return 0;
}

int runInfo(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    // Opening made the driver's probe, but its answer stays inside the driver: the library's
    // calls give the reader information only through this request of its own.
    ReaderSettings settings;
    if (const std::int32_t r = readSettings(port, settings); r != 0) {
        return fail("reading the reader information", r);
    }
    if (o.json) {
        std::cout << settingsJson(settings, port.handle(), port.bitsPerSecond()) << "\n";
    } else {
        std::cout << settingsText(settings, port.handle(), port.device());
    }
    return 0;
}

int runRead(const Options& o) {
    if (o.tid) {
        return runReadTid(o);
    }
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    TargetArgs target(o.target);
    // A copy that can be passed as a writable pointer; the options themselves are const.
    Password password = o.password;
    // Room for the longest read, two bytes a word, whatever was asked for. o.words must not exceed
    // kMaxReadWords, or the span taken below would reach past the buffer.
    std::vector<std::uint8_t> data(2 * proto::kMaxReadWords);
    std::int32_t tagError = -1;
    const std::int32_t r =
        ReadCard_G2(port.address(), target.epc(), o.bank, o.wordAddress, o.words, password.data(),
                    target.maskAdr(), target.maskLen(), target.maskFlag(), data.data(),
                    target.length(), &tagError, port.handle());
    if (r != 0) {
        return failTag("reading tag memory", r, tagError);
    }
    const auto bytes = std::span(data.data(), 2 * std::size_t{o.words});
    if (o.json) {
        std::cout << JsonObject()
                         .text("bank", kBankNames[o.bank])
                         .number("address", o.wordAddress)
                         .number("words", o.words)
                         .text("data", proto::toHex(bytes))
                         .str()
                  << "\n";
        return 0;
    }
    // One group of four hex digits a word: with o.words = 2, w = 1 takes bytes 2 and 3, so 30 08
    // 33 B2 prints as 3008 33B2.
    for (int w = 0; w < o.words; ++w) {
        std::cout << (w == 0 ? "" : " ") << proto::toHex(bytes.subspan(2 * w, 2));
    }
    std::cout << "\n";
    return 0;
}

} // namespace vq::cli
