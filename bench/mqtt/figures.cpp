/*
 * Reduces samples to a nearest-rank percentile and picks single figures out of a process's status
 * in /proc.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace vq::bench {

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Position p * (n - 1), rounded: of 11 values, p = 0.5 gives index 5 and p = 0.99 gives 9.9,
    // so index 10, the largest.
    const auto at =
        static_cast<std::size_t>(std::llround(p * static_cast<double>(values.size() - 1)));
    return values[std::min(values.size() - 1, at)];
}

long procStatusKiB(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

} // namespace vq::bench
