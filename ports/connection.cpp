#include "ports/connection.h"

#include <utility>

namespace vq::ports {

void Connection::tried(std::int32_t handle) {
    PortHandle_ = handle;
    fOpenedPort_ = handle;
    announce(Change::Tried);
}

void Connection::switchFailed(std::int32_t handle) {
    PortHandle_ = handle;
    announce(Change::SwitchFailed);
}

void Connection::madeCurrent(std::int32_t port) {
    PortHandle_ = port;
    announce(Change::CurrentSet);
}

void Connection::listed() {
    fComReady_ = true;
    announce(Change::Listed);
}

void Connection::closed() {
    fComReady_ = false;
    announce(Change::Closed);
}

void Connection::noneOpen() {
    fOpenedPort_ = -1;
    announce(Change::NoneOpen);
}

void Connection::baudChosen(std::uint8_t code) {
    fBaudIndex_ = code;
    announce(Change::BaudChosen);
}

void Connection::onChange(Listener listener) {
    listeners_.push_back(std::move(listener));
}

void Connection::announce(Change change) {
    for (const Listener& listener : listeners_)
        listener(change);
}

} // namespace vq::ports
