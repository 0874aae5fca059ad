#include "read_outputs.h"

#include "command_support.h"

#include "gs1/epc_uri.h"
#include "log/UHFReader_Head.h"
#include "protocol/messages.h"
#include "reads/csv_sink.h"
#include "reads/json_sinks.h"
#include "reads/text_sink.h"

namespace vq::cli {

std::unique_ptr<reads::ReadSink> outputFor(OutputFormat format, reads::LineOutput& out,
                                           bool decode) {
    switch (format) {
    case OutputFormat::Csv:
        return std::make_unique<reads::CsvSink>(out, decode);
    case OutputFormat::Jsonl:
        return std::make_unique<reads::JsonLinesSink>(out, decode);
    case OutputFormat::Text:
        break;
    }
    return std::make_unique<reads::TextSink>(out);
}

std::unique_ptr<reads::EventLines> eventOutputFor(OutputFormat format, reads::LineOutput& out,
                                                  bool decode) {
    const auto events = format == OutputFormat::Csv     ? reads::EventFormat::Csv
                        : format == OutputFormat::Jsonl ? reads::EventFormat::Jsonl
                                                        : reads::EventFormat::Text;
    return std::make_unique<reads::EventLines>(out, events, decode);
}

reads::PresenceSettings presenceSettings(const Options& o, int com, const std::string& device) {
    reads::PresenceSettings s;
    s.departAfter = o.departAfter;
    s.maxTags = o.maxTags;
    if (o.report == ReportMode::Interval) {
        s.interval = o.reportInterval;
    }
    s.runId = reads::newRunId();
    s.com = com;
    s.device = device == "?" ? std::string() : device;
    return s;
}

reads::Decoder decoderOf(const Options& o) {
    if (!o.decode) {
        return {};
    }
    return [](std::span<const std::uint8_t> epc) { return gs1::pureIdentityUri(epc); };
}

std::string roundResultText(std::uint8_t code) {
    return proto::inventoryResultCarriesRecords(code) ? statusMeaning(code)
                                                      : vq::ReturnCodeText(code);
}

} // namespace vq::cli
