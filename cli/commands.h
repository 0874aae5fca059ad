// The subcommands of vq-uhf. Each returns the process exit status.
#pragma once

#include "options.h"

namespace vq::cli {

// A signal asked the program to stop: loops end before their next reader call.
void requestStop(int signal);
// The signal that asked, or 0.
int stopSignal();

int runPorts(const Options& o);
int runInfo(const Options& o);
int runConfig(const Options& o);
int runInventory(const Options& o);
int runWatch(const Options& o);
int runLlrp(const Options& o);
int runDecode(const Options& o);
int runRead(const Options& o);
int runReadTid(const Options& o); // read --tid
int runWrite(const Options& o);
int runErase(const Options& o);
int runLock(const Options& o);
int runKill(const Options& o);
int runWriteEpc(const Options& o);
int runProtect(const Options& o);
int runUnprotect(const Options& o);
int runProtectStatus(const Options& o);
int runEas(const Options& o);
int runLockBlock(const Options& o);
int runIso6bInventory(const Options& o);
int runIso6bRead(const Options& o);
int runIso6bWrite(const Options& o);
int runIso6bLock(const Options& o);
int runIso6bLockStatus(const Options& o);

} // namespace vq::cli
