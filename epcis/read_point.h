// Where an event happened, as EPCIS names it: a URI in readPoint.id.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq::epcis {

// urn:vq-uhf:reader:<host>:<device>, for example urn:vq-uhf:reader:dock-1:/dev/ttyUSB0: the
// reader by the machine it hangs on and its device path. Characters a URN may not carry are
// percent-encoded.
std::string readerReadPoint(std::string_view host, std::string_view device);

// The machine's host name, for readerReadPoint; "localhost" when it has none.
std::string hostName();

// Why text cannot be a readPoint id (an operator's own, such as an SGLN:
// urn:epc:id:sgln:0614141.00777.0), or nothing: a scheme, then no spaces, controls or
// characters outside URI syntax.
std::optional<std::string> readPointError(std::string_view text);

} // namespace vq::epcis
