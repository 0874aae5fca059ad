#include "driver/port_table.h"

#include "driver/com_registry.h"

namespace vq::drv {

PortTable& PortTable::instance() {
    static PortTable table;
    return table;
}

bool PortTable::claim(int com) {
    std::lock_guard lock(mutex_);
    if (open_.count(com) || opening_.count(com)) {
        return false;
    }
    opening_.insert(com);
    return true;
}

void PortTable::settle(int com, std::shared_ptr<ReaderPort> port) {
    std::lock_guard lock(mutex_);
    opening_.erase(com);
    if (port) {
        open_[com] = std::move(port);
    }
}

std::shared_ptr<ReaderPort> PortTable::find(int com) {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(com);
    return it == open_.end() ? nullptr : it->second;
}

std::shared_ptr<ReaderPort> PortTable::take(int com) {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(com);
    if (it == open_.end()) {
        return nullptr;
    }
    auto port = std::move(it->second);
    open_.erase(it);
    return port;
}

bool PortTable::busy(int com) {
    std::lock_guard lock(mutex_);
    return open_.count(com) || opening_.count(com);
}

std::optional<ports::PortEntry> PortTable::resolve(int com) {
    auto current = ports::resolveCom(com);
    std::lock_guard lock(mutex_);
    if (const auto path = pathComs_.find(com); path != pathComs_.end()) {
        return path->second;
    }
    const auto it = resolved_.find({ports::registryDir(), com});
    if (it == resolved_.end()) {
        return current;
    }
    if (it->second.origin == ports::Origin::Registry && current &&
        current->origin == ports::Origin::Registry) {
        return current;
    }
    return it->second;
}

void PortTable::remember(const ports::PortEntry& entry) {
    std::lock_guard lock(mutex_);
    resolved_[{ports::registryDir(), entry.com}] = entry;
}

std::optional<int> PortTable::pathCom(const std::string& device) {
    std::lock_guard lock(mutex_);
    for (const auto& [com, entry] : pathComs_) {
        if (entry.device == device) {
            return com;
        }
    }
    for (int com = ports::kFirstPathCom; com <= ports::kMaxPathCom; ++com) {
        if (!pathComs_.contains(com)) {
            pathComs_[com] = {com, device, ports::Origin::Path};
            return com;
        }
    }
    return std::nullopt;
}

bool PortTable::isPathCom(int com) {
    std::lock_guard lock(mutex_);
    return pathComs_.contains(com);
}

} // namespace vq::drv
