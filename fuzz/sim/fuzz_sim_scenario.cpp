// Arbitrary bytes as a scenario file of the simulator.
// Checks: the parser gives a scenario or one message "<field>: <what is wrong>", never throws
// and never crashes; a message is one line with no control byte (a field name from the file is
// quoted escaped); a scenario accepted holds what a reader can serve: reader values in their
// ranges and a frequency of one band, Gen2 EPCs of whole words up to 62 bytes, each once, 6B
// IDs each once with the ID as the first memory bytes.
#include "protocol/codes.h"
#include "protocol/messages.h"
#include "protocol/reader_params.h"
#include "sim/scenario/scenario.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using namespace vq;

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// The names a scenario knows, quoted: the byte 0x01 followed by n in the input stands for the
// n-th of them, so that the fuzzer reaches the fields' own checks soon (the JSON parser's
// comparisons are not instrumented, so it would hardly find the names by itself).
constexpr const char* kNames[] = {"reader",
                                  "gen2",
                                  "iso6b",
                                  "address",
                                  "version",
                                  "type",
                                  "protocols",
                                  "band",
                                  "min_channel",
                                  "max_channel",
                                  "power",
                                  "scan_time",
                                  "baud",
                                  "tag_capacity",
                                  "tag_read_ms",
                                  "epc",
                                  "tid",
                                  "user",
                                  "kill_password",
                                  "access_password",
                                  "read_protected",
                                  "eas",
                                  "killed",
                                  "locks",
                                  "locked_user_blocks",
                                  "kill",
                                  "access",
                                  "id",
                                  "memory",
                                  "locked",
                                  "unlocked",
                                  "permaunlocked",
                                  "permalocked",
                                  "300833B2DDD9014000000001",
                                  "E0040100A1B2C3D4",
                                  "12345678"};

std::string expandNames(std::string_view input) {
    std::string json;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\x01' && i + 1 < input.size()) {
            json += '"';
            json += kNames[static_cast<unsigned char>(input[++i]) % std::size(kNames)];
            json += '"';
        } else {
            json += input[i];
        }
    }
    return json;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string json = expandNames({reinterpret_cast<const char*>(data), size});
    const auto parsed = sim::parseScenario(json);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        require(message->find(": ") != std::string::npos);
        require(std::none_of(message->begin(), message->end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 || b == 0x7F;
        }));
        return 0;
    }
    const sim::Scenario& s = std::get<sim::Scenario>(parsed);
    const sim::ReaderParams& r = s.reader;
    require(r.address <= proto::kMaxAddress && r.power <= proto::kMaxPower);
    require(r.scanTime >= proto::kMinScanTime);
    require(proto::baudRateOfCode(r.baudCode).has_value());
    const proto::FrequencyRange range = proto::decodeFrequency(r.frequency);
    const proto::Band* band = proto::bandOfCode(range.band);
    require(band != nullptr && range.lowChannel <= range.highChannel &&
            range.highChannel < band->channels);
    std::set<std::vector<std::uint8_t>> epcs;
    for (const sim::Gen2Tag& tag : s.population.gen2) {
        const auto& epc = tag.epc();
        require(epc.size() >= 2 && epc.size() <= proto::kMaxEpcBytes && epc.size() % 2 == 0);
        require(epcs.insert(epc).second);
    }
    std::set<sim::Iso6bTag::Id> ids;
    for (const sim::Iso6bTag& tag : s.population.iso6b) {
        require(ids.insert(tag.id()).second);
        const auto& memory = tag.memory();
        require(memory.size() >= tag.id().size() && memory.size() <= proto::kIso6bMaxMemory);
        require(std::equal(tag.id().begin(), tag.id().end(), memory.begin()));
    }
    return 0;
}
