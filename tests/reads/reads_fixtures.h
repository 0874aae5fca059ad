// What the read tests share: a clock they move by hand and inventory answers built from EPCs.
#pragma once

#include "reads/read_event.h"
#include "reads/read_stream.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vq::reads::testing {

using namespace std::chrono_literals;

// 2026-12-15T21:04:05.000Z
inline const TimePoint kT0{std::chrono::milliseconds(1797368645000)};

struct FakeClock {
    TimePoint now = kT0;
    ClockFunction function() {
        return [this] { return now; };
    }
};

// The driver's EPC list for these EPCs (hex), as Inventory_G2 fills it.
struct Answer {
    std::vector<std::uint8_t> list;
    RoundAnswer answer;
};
Answer inventoryAnswer(std::initializer_list<const char*> epcs, std::int32_t result = 0x01);
Answer failedAnswer(std::int32_t result, std::string detail = {});

} // namespace vq::reads::testing
