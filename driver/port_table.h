// The ports this process has open, by COM number, and what each number resolved to.
#pragma once

#include "driver/port_map.h"
#include "driver/reader_port.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace vq::drv {

class PortTable {
public:
    static PortTable& instance();

    // Marks the number as being opened. False when it is open or being opened already.
    bool claim(int com);
    // Ends a claim: with a port the number is open from now on, without it the claim lapses.
    void settle(int com, std::shared_ptr<ReaderPort> port);

    std::shared_ptr<ReaderPort> find(int com);
    // Removes the port from the table; the caller closes it.
    std::shared_ptr<ReaderPort> take(int com);
    bool busy(int com);

    // The device COM n stands for in this run. A number keeps the device of its first
    // successful open; only a number the registry hands out follows the registry, whose
    // owner holds it for its whole life.
    std::optional<ports::PortEntry> resolve(int com);
    void remember(const ports::PortEntry& entry);

    // The number of this process for a device (its real path) that no number of 1..99 stands
    // for: the one it got before, or the next free one from kFirstPathCom on; nothing when
    // every such number is taken.
    std::optional<int> pathCom(const std::string& device);
    // Whether com is a number pathCom handed out.
    bool isPathCom(int com);

private:
    std::mutex mutex_;
    std::map<int, std::shared_ptr<ReaderPort>> open_;
    std::set<int> opening_;
    // Keyed by the registry directory too: a test process that swaps registries must not
    // carry one registry's numbers into the next.
    std::map<std::pair<std::string, int>, ports::PortEntry> resolved_;
    std::map<int, ports::PortEntry> pathComs_;
};

} // namespace vq::drv
