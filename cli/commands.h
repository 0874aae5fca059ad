// The subcommands of vq-uhf. Each returns the process exit status.
#pragma once

#include "options.h"

namespace vq::cli {

int runPorts(const Options& o);
int runInfo(const Options& o);
int runInventory(const Options& o);
int runRead(const Options& o);

} // namespace vq::cli
