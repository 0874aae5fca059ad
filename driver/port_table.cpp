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

} // namespace vq::drv
