#include "reads_fixtures.h"

#include "protocol/hex.h"

#include <stdexcept>

namespace vq::reads::testing {

Answer inventoryAnswer(std::initializer_list<const char*> epcs, std::int32_t result) {
    Answer a;
    for (const char* epc : epcs) {
        const auto bytes = proto::parseHex(epc);
        if (!bytes) {
            throw std::invalid_argument(epc);
        }
        a.list.push_back(static_cast<std::uint8_t>(bytes->size()));
        a.list.insert(a.list.end(), bytes->begin(), bytes->end());
    }
    a.answer.result = result;
    a.answer.totalLength = static_cast<std::int32_t>(a.list.size());
    a.answer.tagCount = static_cast<std::int32_t>(epcs.size());
    a.list.resize(5001);
    a.answer.list = a.list;
    return a;
}

Answer failedAnswer(std::int32_t result, std::string detail) {
    Answer a;
    a.list.resize(5001);
    a.answer.result = result;
    a.answer.list = a.list;
    a.answer.detail = std::move(detail);
    return a;
}

} // namespace vq::reads::testing
