// What the MQTT benchmarks compute from their samples and read of a process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vq::bench {

// The value below which the share p (0 to 1) of values lie; 0 for none.
double percentile(std::vector<double> values, double p);

// A figure of /proc/PID/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read (the
// process is gone).
long procStatusKiB(pid_t pid, const std::string& field);

} // namespace vq::bench
