// The per-user registry of COM numbers for devices that are not USB serial adapters
// (simulators, or a device link the user pins to a number). Each entry is a symlink
// COM<n> -> device path in the registry directory, plus COM<n>.owner whose link text is the
// pid of the process that registered it, and COM<n>.serial whose link text is the serial the
// registering process gave its device, if any; an entry whose owner is gone is stale and ignored.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vq::ports {

// $VQ_UHF_RUNTIME_DIR, else $XDG_RUNTIME_DIR/vq-uhf, else /tmp/vq-uhf-<uid>. Not created.
std::string registryDir();

// Why the registry directory cannot be trusted, or nothing when it can (or does not exist
// yet). An entry decides where a port's traffic, passwords included, goes; so, as ssh does
// with ~/.ssh, a directory that is not this user's, or that group or others may write (the
// fallback sits in /tmp, where anyone can make it first), is refused whole, and its entries
// mean nothing.
std::optional<std::string> registryProblem();

// Why the entry of COM n is refused: the directory's problem, or a link of the entry
// (COM<n>, .owner, .serial) that another user made. Nothing when the entry is sound or absent.
std::optional<std::string> entryProblem(int com);

// Every refusal that hides entries now: the directory's, or each refused entry's.
std::vector<std::string> registryProblems();

// The device registered for COM n, when the entry exists, is not stale and is not refused.
std::optional<std::string> registeredDevice(int com);

// The serial registered with the live entry of COM n; nothing when the entry has none.
std::optional<std::string> registeredSerial(int com);

// COM numbers with live entries, ascending.
std::vector<int> registeredComs();

// Registers devicePath for this process. preferred 1..99 asks for that number only; 0 takes
// the lowest free number from kFirstRegistryCom on. Stale entries are replaced. Returns the
// number, or nothing (with a reason in *error) when none could be had or the directory is
// refused. A serial (not empty)
// tells this device apart from others that may hold the number before or after it.
inline constexpr int kFirstRegistryCom = 61;
std::optional<int> registerDevice(const std::string& devicePath, int preferred,
                                  std::string* error = nullptr, const std::string& serial = {});

// Removes the entry when it still belongs to this process.
void unregisterDevice(int com);

} // namespace vq::ports
