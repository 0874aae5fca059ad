// The human-readable detail of the last failure in the calling thread.
#pragma once

#include <string>

namespace vq::drv {

void clearLastError();
void setLastError(std::string text);
const char* lastErrorText();

} // namespace vq::drv
