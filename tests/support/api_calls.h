// Every reader operation of the C API with valid arguments, for the tests that hold for all of
// them alike: a port that is not open, a pointer argument that is missing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vq::test {

struct ApiCall {
    const char* name;
    int pointerArgs; // pointer arguments, the reader address included
    // Calls the operation on handle; the pointer argument numbered absent (0-based, in the
    // order of the prototype; -1 for none) is passed as a null pointer. errorCode receives
    // the call's error code out-argument where it has one.
    std::function<std::int32_t(std::int32_t handle, int absent, std::int32_t& errorCode)> call;
};

// Every operation of the header that acts on an open port: all but the three port functions,
// which have tests of their own.
const std::vector<ApiCall>& readerOperations();

} // namespace vq::test
