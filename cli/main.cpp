// vq-uhf: the command-line companion of the reader driver.
#include "commands.h"
#include "options.h"
#include "vq_uhf_ext.h"

#include <csignal>
#include <exception>
#include <iostream>

namespace {

// SIGINT, SIGTERM and SIGHUP end a long command between two reader calls, through the same
// path as its normal end, so its port is closed.
void stopOnSignal(int signal) {
    vq::cli::requestStop(signal);
}

int run(int argc, char** argv) {
    using namespace vq::cli;
    const auto parsed = parseCommandLine({argv + 1, argv + argc});
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << "vq-uhf: " << *message << "\n\n" << generalHelp();
        return 2;
    }
    const Options& o = std::get<Options>(parsed);
    if (o.help) {
        std::cout << (o.commandGiven ? commandHelp(o.command) : generalHelp());
        return 0;
    }
    if (!o.traceFile.empty() && VqUhf_SetTraceFile(o.traceFile.c_str()) != 0) {
        std::cerr << "vq-uhf: " << VqUhf_LastErrorText() << "\n";
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    switch (o.command) {
    case Command::Ports:
        return runPorts(o);
    case Command::Info:
        return runInfo(o);
    case Command::Inventory:
        return runInventory(o);
    case Command::Read:
        return runRead(o);
    case Command::Write:
        return runWrite(o);
    case Command::Erase:
        return runErase(o);
    case Command::Lock:
        return runLock(o);
    case Command::Kill:
        return runKill(o);
    case Command::WriteEpc:
        return runWriteEpc(o);
    case Command::Protect:
        return runProtect(o);
    case Command::Unprotect:
        return runUnprotect(o);
    case Command::ProtectStatus:
        return runProtectStatus(o);
    case Command::Eas:
        return runEas(o);
    case Command::LockBlock:
        return runLockBlock(o);
    case Command::Iso6b:
        break; // only ever asked for its help
    case Command::Iso6bInventory:
        return runIso6bInventory(o);
    case Command::Iso6bRead:
        return runIso6bRead(o);
    case Command::Iso6bWrite:
        return runIso6bWrite(o);
    case Command::Iso6bLock:
        return runIso6bLock(o);
    case Command::Iso6bLockStatus:
        return runIso6bLockStatus(o);
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const int status = run(argc, argv);
        return vq::cli::stopSignal() != 0 ? 128 + vq::cli::stopSignal() : status;
    } catch (const std::exception& e) {
        std::cerr << "vq-uhf: " << e.what() << "\n";
        return 1;
    }
}
