// Connection marks: the token a Connect request carries so that the host can tell its own
// answer from an earlier connection's, whichever process made that one.
#pragma once

#include "protocol/reader_params.h"

namespace vq::drv {

// A mark no connection has used before: 64 bits from the system's random source, with this
// process's counter folded in so that two opens never share one even if that source fails.
proto::ConnectMark newConnectMark();

} // namespace vq::drv
