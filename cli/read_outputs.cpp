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
