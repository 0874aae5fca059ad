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
    WriteStep step;
    int result;
    std::string detail; // the driver's, for a failure
};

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
// gave one) for a failure.
std::string writeJson(const WriteOutcome& w, const config::ParameterChoice& s) {
    JsonObject json;
    switch (w.step) {
    case WriteStep::Address:
        json.text("setting", "address").number("value", *s.address);
        break;
    case WriteStep::Power:
        json.text("setting", "power").number("value", *s.power);
        break;
    case WriteStep::Frequency: {
        const proto::FrequencyRange r = proto::decodeFrequency(*s.frequency);
        json.text("setting", "band")
            .number("value", r.band)
            .number("min_channel", r.lowChannel)
            .number("max_channel", r.highChannel);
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
    if (w.result == 0) {
        json.text("result", "0x00");
    } else {
        resultFields(json, w.result, failureText(w.result), w.detail);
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
    const auto results = config::writeParameters(o.settings, *port.address(), calls);

    int status = 0; // 1 after a failed write
    std::vector<std::string> writes;
    for (const config::StepResult& r : results) {
        const WriteOutcome w{r.step, r.result, details[r.step]};
        if (r.result != 0) {
            status = kExitFailure;
        }
        // The driver follows a new rate at once; what reads back and what the next command
        // needs is the new one.
        if (r.step == WriteStep::BaudRate && proto::parameterInForce(r.result)) {
            port.rateChanged(*o.settings.baudCode);
        }
        if (o.json) {
            writes.push_back(writeJson(w, o.settings));
            continue;
        }
        std::cout << writeText(r.step, o.settings) << ": "
                  << (r.result == 0 ? "done" : "result " + codeText(r.result)) +
                         (w.detail.empty() ? "" : ": " + w.detail)
                  << "\n";
    }

    const auto failed = std::ranges::count_if(results, [](auto& w) { return w.result != 0; });
    if (failed > 0) {
        std::cerr << "vq-uhf: " << failed << " of " << results.size() << " writes failed\n";
    }

    ReaderSettings settings;
    const std::int32_t r = readSettings(port, settings);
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
