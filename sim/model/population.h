// Tag populations the simulator can start with: the built-in demo field and N random Gen2 tags.
#pragma once

#include "sim/model/reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vq::sim {

// Five Gen2 tags (the last one with passwords and read-locked password fields) and two 6B tags;
// docs/simulator.md lists them.
Population demoPopulation();

// count tags with distinct 12-byte EPCs and distinct 12-byte TIDs, the same for the same seed:
// each EPC is epcPrefix followed by random bytes, each TID tidPrefix (six bytes) followed by six.
std::vector<Gen2Tag> distinctRandomTags(std::size_t count, std::uint64_t seed,
                                        const std::vector<std::uint8_t>& epcPrefix,
                                        const std::vector<std::uint8_t>& tidPrefix);

// count tags with distinct 12-byte EPCs and distinct TIDs, the same for the same seed.
inline constexpr std::size_t kMaxRandomTags = 10000;
std::vector<Gen2Tag> randomGen2Tags(std::size_t count, std::uint64_t seed);

} // namespace vq::sim
