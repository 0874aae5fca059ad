#pragma once

namespace vq::base {

// Opens /dev/null on each of descriptors 0, 1 and 2 that the caller left closed. Called first
// thing in main: otherwise the next file the program opens (a serial port, a trace file, a pty)
// would take the number of standard output, and the program's output would be written into it.
// Returns false only when a closed descriptor could not be filled (no /dev/null); the program
// should then end without opening anything.
bool ensureStandardDescriptors();

} // namespace vq::base
