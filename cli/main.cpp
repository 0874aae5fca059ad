// vq-uhf: the command-line companion of the reader driver.
#include "base/printable.h"
#include "base/std_descriptors.h"
#include "commands.h"
#include "options.h"
#include "standard_output.h"
#include "vq_uhf_ext.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <string>

namespace {

// SIGINT, SIGTERM and SIGHUP end a long command between two reader calls, through the same
// path as its normal end, so its port is closed.
void stopOnSignal(int signal) {
    vq::cli::requestStop(signal);
}

int run(int argc, char** argv, bool& endsBySignal) {
    using namespace vq::cli;
    const auto parsed = parseCommandLine({argv + 1, argv + argc});
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << usageErrorText(*error);
        return 2;
    }
    const Options& o = std::get<Options>(parsed);
    endsBySignal = runsUntilSignal(o);
    if (o.help) {
        std::cout << (o.commandGiven ? commandHelp(o.command) : generalHelp());
        return 0;
    }
    if (o.version) {
        std::cout << versionText() << "\n";
        return 0;
    }
    if (!o.traceFile.empty() && VqUhf_SetTraceFile(o.traceFile.c_str()) != 0) {
        // The driver's text names the file as given: quoted safely.
        std::cerr << "vq-uhf: " << vq::base::printable(VqUhf_LastErrorText(), 1024) << "\n";
        return 1;
    }
    // A trace asked for through the environment that cannot be written is refused the same
    // way, before any port is held.
    if (const std::string problem = VqUhf_TraceProblem(); !problem.empty()) {
        std::cerr << "vq-uhf: " << vq::base::printable(problem, 1024) << "\n";
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
    // Only "6b" and "eas" have no run, and without a further word they are asked for help.
    const int status = o.run != nullptr ? o.run(o) : 2;
    // A trace that failed on the way stopped there; the command's own result stands.
    if (const std::string problem = VqUhf_TraceProblem(); !problem.empty()) {
        std::cerr << "vq-uhf: " << vq::base::printable(problem, 1024) << "\n";
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a port or trace file must never become standard output.
    if (!vq::base::ensureStandardDescriptors())
        return 1;
    vq::cli::takeStandardOutput();
    try {
        bool endsBySignal = false;
        int status = run(argc, argv, endsBySignal);
        // Whatever the verb, output that did not arrive is a failure, said once.
        if (vq::cli::reportLostStandardOutput() && status == 0) {
            status = 1;
        }
        // A command cut short by a signal says so (128 + N); for one that runs until a signal,
        // the signal is its ordinary end and its own status tells whether reads failed or were
        // lost, which is what a script or a service manager needs to see.
        const int signal = vq::cli::stopSignal();
        return signal != 0 && !endsBySignal ? 128 + signal : status;
    } catch (const std::exception& e) {
        std::cerr << "vq-uhf: " << e.what() << "\n";
        vq::cli::reportLostStandardOutput();
        return 1;
    }
}
