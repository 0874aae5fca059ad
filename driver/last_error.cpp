#include "driver/last_error.h"

namespace vq::drv {

namespace {
thread_local std::string tLastError;
}

void clearLastError() {
    tLastError.clear();
}
void setLastError(std::string text) {
    tLastError = std::move(text);
}
const char* lastErrorText() {
    return tLastError.c_str();
}

} // namespace vq::drv
