#pragma once

#include "protocol/codes.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vq::ports {

// Which reader port the window talks to, whether one is open and listed, and the baud code
// ports are opened at. Only the named operations below change it, and each change is announced
// to every listener with the operation's name, so a reader of the code sees who sets what.
class Connection {
public:
    enum class Change {
        Tried,       // an open or re-open was tried; the driver gave this handle
        CurrentSet,  // another open port became current without an open
        Listed,      // the open port entered the open-port list
        Closed,      // the selected port was closed
        NoneOpen,    // the last listed port went away
        BaudChosen,  // the baud code for later opens changed
        SwitchFailed // a switch could not re-open its port; the driver's handle stays current
    };
    using Listener = std::function<void(Change)>;

    // The COM number every driver operation talks through (0 before the first open).
    std::int32_t PortHandle() const { return PortHandle_; }
    // A reader port is open and listed.
    bool fComReady() const { return fComReady_; }
    // The handle of the last open or re-open, -1 for none.
    std::int32_t fOpenedPort() const { return fOpenedPort_; }
    // The baud code ports are opened and re-opened at.
    std::uint8_t fBaudIndex() const { return fBaudIndex_; }

    // An open was tried and the driver left handle (-1 for none): it becomes the current and the
    // opened port.
    void tried(std::int32_t handle);
    // A switch re-opened port handle: only the current port follows it, the opened one stays.
    void switchFailed(std::int32_t handle);
    void madeCurrent(std::int32_t port);
    void listed();
    void closed();
    void noneOpen();
    void baudChosen(std::uint8_t code);

    void onChange(Listener listener);

private:
    void announce(Change change);

    std::int32_t PortHandle_ = 0;
    bool fComReady_ = false;
    std::int32_t fOpenedPort_ = -1;
    std::uint8_t fBaudIndex_ = proto::kShippedBaudCode;
    std::vector<Listener> listeners_;
};

} // namespace vq::ports
