// vq-uhf config: the reader's settings, shown or written as the window's "Set Parameter" and
// "Default Parameter" write them, then read back.
#include "commands.h"

#include "command_support.h"
#include "json_output.h"
#include "reader_text.h"

#include "UHFReader_DLL_Head.h"
#include "config/parameter_write.h"
#include "protocol/codes.h"
#include "protocol/hex.h"
#include "protocol/reader_params.h"
#include "vq_uhf_ext.h"

#include <algorithm>
#include <iostream>
#include <map>

namespace vq::cli {

namespace {

using config::WriteStep;

// One write as the output reports it.
struct WriteOutcome {
    config::StepResult step;
    std::string detail; // the driver's, for a failure
};

// A write whose answer was lost counts as done when the probe found the reader at the value
// written; one not sent counts as failed.
bool writeFailed(const config::StepResult& r) {
    return !r.sent || (r.result != 0 && !r.tookEffect());
}

// The two values a probed write left open, and the one found, as the setting shows them: an
// address as hex digits, a rate in bit/s.
std::string valueText(WriteStep step, std::uint8_t value) {
    return step == WriteStep::Address ? proto::hexDigits(value)
                                      : std::to_string(proto::baudRateOfCode(value).value_or(0));
}
int valueNumber(WriteStep step, std::uint8_t value) {
    return step == WriteStep::Address ? value
                                      : static_cast<int>(proto::baudRateOfCode(value).value_or(0));
}

// "; the reader may be at address 00 or 05, and answers at 05".
std::string probeText(const config::StepResult& r) {
    if (!r.possible) {
        return "";
    }
    const bool address = r.step == WriteStep::Address;
    const std::string unit = address ? "" : " bit/s";
    std::string text = std::string("; the reader may ") +
                       (address ? "be at address " : "talk at ") +
                       valueText(r.step, r.possible->first) + " or " +
                       valueText(r.step, r.possible->second) + unit;
    return text + (r.found ? ", and answers at " + valueText(r.step, *r.found) + unit
                           : ", and answers at neither: the later writes are not sent");
}

// "power 20 dBm", "band US, channels 4-40": the value a write set, in words.
std::string writeText(WriteStep step, const config::ParameterChoice& s) {
    switch (step) {
    case WriteStep::Address:
        return "address " + proto::hexDigits(*s.address);
    case WriteStep::Power:
        return "power " + std::to_string(*s.power) + " dBm";
    case WriteStep::Frequency: {
        const proto::FrequencyRange r = proto::decodeFrequency(*s.frequency);
        return "band " + bandName(r.band) + ", channels " + std::to_string(r.lowChannel) + "-" +
               std::to_string(r.highChannel) + " (" + channelFrequency(r.band, r.lowChannel) +
               " to " + channelFrequency(r.band, r.highChannel) + ")";
    }
    case WriteStep::BaudRate:
        return "baud rate " + std::to_string(proto::baudRateOfCode(*s.baudCode).value_or(0)) +
               " bit/s";
    case WriteStep::ScanTime:
        return "scan time " + std::to_string(*s.scanTime) + " x 100 ms";
    }
    return "";
}

// {"setting":"power","value":20,"result":"0x00"}, with "text" (and "detail" when the driver
// gave one) for a failure, "possible" and "found" after a probe, "sent":false for a write not
// sent.
std::string writeJson(const WriteOutcome& w, const config::ParameterChoice& s) {
    JsonObject json;
    const config::StepResult& r = w.step;
    switch (r.step) {
    case WriteStep::Address:
        json.text("setting", "address").number("value", *s.address);
        break;
    case WriteStep::Power:
        json.text("setting", "power").number("value", *s.power);
        break;
    case WriteStep::Frequency: {
        const proto::FrequencyRange f = proto::decodeFrequency(*s.frequency);
        json.text("setting", "band")
            .number("value", f.band)
            .number("min_channel", f.lowChannel)
            .number("max_channel", f.highChannel);
        break;
    }
    case WriteStep::BaudRate:
        json.text("setting", "baud")
            .number("value", proto::baudRateOfCode(*s.baudCode).value_or(0));
        break;
    case WriteStep::ScanTime:
        json.text("setting", "scan_time").number("value", *s.scanTime);
        break;
    }
    if (!r.sent) {
        return json.flag("sent", false).str();
    }
    if (r.result == 0) {
        json.text("result", "0x00");
    } else {
        resultFields(json, r.result, failureText(r.result), w.detail);
    }
    if (r.possible) {
        json.raw("possible", "[" + std::to_string(valueNumber(r.step, r.possible->first)) + "," +
                                 std::to_string(valueNumber(r.step, r.possible->second)) + "]");
        if (r.found) {
            json.number("found", valueNumber(r.step, *r.found));
        } else {
            json.null("found");
        }
    }
    return json.str();
}

} // namespace

int runConfig(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    // The driver's detail of each write, taken before the next call clears it.
    std::map<WriteStep, std::string> details;
    const auto noted = [&](WriteStep step, std::int32_t r) {
        details[step] = r == 0 ? "" : VqUhf_LastErrorText();
        return static_cast<int>(r);
    };
    const std::int32_t handle = port.handle();
    const config::ParameterCalls calls{
        [&](std::uint8_t& reader, std::uint8_t address) {
            return noted(WriteStep::Address, WriteComAdr(&reader, &address, handle));
        },
        [&](std::uint8_t& reader, std::uint8_t dbm) {
            return noted(WriteStep::Power, SetPowerDbm(&reader, dbm, handle));
        },
        [&](std::uint8_t& reader, proto::FrequencyBytes range) {
            return noted(WriteStep::Frequency, Writedfre(&reader, &range.high, &range.low, handle));
        },
        [&](std::uint8_t& reader, std::uint8_t baudCode) {
            return noted(WriteStep::BaudRate, Writebaud(&reader, &baudCode, handle));
        },
        [&](std::uint8_t& reader, std::uint8_t scanTime) {
            return noted(WriteStep::ScanTime, WriteScanTime(&reader, &scanTime, handle));
        },
    };
    // An address or rate write whose answer is lost leaves the reader at the old or the new
    // value: it is looked for at both before anything else goes out.
    config::ReaderProbe probe;
    probe.baudCode = o.baudCode;
    probe.answersAtAddress = [&](std::uint8_t address) {
        std::uint8_t at = address, version[2] = {}, type = 0, protocols = 0, high = 0, low = 0,
                     power = 0, scanTime = 0;
        return GetReaderInformation(&at, version, &type, &protocols, &high, &low, &power, &scanTime,
                                    handle) == 0;
    };
    probe.answersAtBaud = [&](std::uint8_t baudCode) { return port.reopen(baudCode); };
    const auto results = config::writeParameters(o.settings, *port.address(), calls, &probe);

    int status = 0; // 1 after a failed write
    std::vector<std::string> writes;
    for (const config::StepResult& r : results) {
        const WriteOutcome w{r, r.sent ? details[r.step] : std::string()};
        if (writeFailed(r)) {
            status = kExitFailure;
        }
        // The driver follows a new rate at once; what reads back and what the next command
        // needs is the new one. A probed rate is followed by the probe's reopening.
        if (r.step == WriteStep::BaudRate && proto::parameterInForce(r.result)) {
            port.rateChanged(*o.settings.baudCode);
        }
        if (o.json) {
            writes.push_back(writeJson(w, o.settings));
            continue;
        }
        std::cout << writeText(r.step, o.settings) << ": "
                  << (!r.sent         ? "not sent: the reader's address or rate is not known"
                      : r.result == 0 ? "done"
                                      : "result " + codeText(r.result)) +
                         (w.detail.empty() ? "" : ": " + w.detail) + probeText(r)
                  << "\n";
    }

    const auto failed = std::ranges::count_if(results, writeFailed);
    if (failed > 0) {
        std::cerr << "vq-uhf: " << failed << " of " << results.size() << " writes failed\n";
    }

    ReaderSettings settings;
    std::int32_t r = readSettings(port, settings);
    // Reading changes nothing: an answer lost on the line is asked for again, so that what the
    // reader has after the writes is said whenever the line lets it through.
    for (int again = 0; again < 2 && config::answerUnclear(r); ++again) {
        r = readSettings(port, settings);
    }
    if (r != 0) {
        if (o.json) {
            std::cout << JsonObject().raw("writes", jsonArray(writes)).null("settings").str()
                      << "\n";
        }
        return fail("reading the settings back", r);
    }
    if (o.json) {
        std::cout << JsonObject()
                         .raw("writes", jsonArray(writes))
                         .raw("settings",
                              settingsJson(settings, port.handle(), port.bitsPerSecond()))
                         .str()
                  << "\n";
    } else {
        std::cout << settingsText(settings, port.handle(), port.device());
    }
    if (o.settings.baudCode && port.bitsPerSecond() != proto::baudRateOfCode(o.baudCode)) {
        std::cerr << "vq-uhf: note: the reader now talks at " << port.bitsPerSecond()
                  << " bit/s: give later commands --baud " << port.bitsPerSecond() << "\n";
    }
    return status;
}

} // namespace vq::cli
