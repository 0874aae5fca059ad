#pragma once

#include "ports/connection.h"
#include "ports/port_controls.h"

namespace vq::ports {

// What the shell gives the one page that changes the connection, beside the services of every
// page.
class PortServices {
public:
    // The connection, to change through its named operations.
    virtual Connection& connectionToChange() = 0;
    // The port controls, made where "Read Tags" shows them.
    virtual PortControls& portControlsMade() = 0;
    // Shows the first page, "Read Tags".
    virtual void showFirstPage() = 0;

protected:
    ~PortServices() = default;
};

} // namespace vq::ports
