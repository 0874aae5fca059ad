// vq-uhf-sim: a virtual reader on a pseudo-terminal, registered as a COM number.
#include "base/printable.h"
#include "base/std_descriptors.h"
#include "base/version.h"
#include "driver/com_registry.h"
#include "sim/model/conveyor.h"
#include "sim/model/population.h"
#include "sim/model/reader.h"
#include "sim/model/tag_dump.h"
#include "sim/scenario/scenario.h"
#include "sim/serve/options.h"
#include "sim/serve/pty_server.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Status for options that do not parse and for a scenario that does not load; other failures end
// with 1.
constexpr int kUsageError = 2;

// Messages name files and folders from the command line and the environment: control bytes
// escaped, whatever part of the message they are in.
int fatal(const std::string& message, int status = 1) {
    std::cerr << "vq-uhf-sim: " << vq::base::printable(message, 1024) << '\n';
    return status;
}

// Every tag, a JSON line each, into a file written whole before it takes the name, so a reader
// of the name never sees half a dump.
bool writeDump(const std::string& path, const std::vector<vq::sim::Gen2Tag>& tags,
               std::string* error) {
    // The temporary name sits in the same folder as the final one, so the rename stays on one file
    // system and replaces an older dump in one step.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& tag : tags) {
            out << vq::sim::dumpLine(tag) << '\n';
        }
        // Lines may still sit in the stream's buffer, so a full disk can show only at the flush;
        // the check has to come after it.
        out.flush();
        if (!out) {
            *error = "cannot write the dump " + temporary + ": " + std::strerror(errno);
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot name the dump " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// SIGINT, SIGTERM and SIGHUP arrive as a readable descriptor, so the poll loop sees them.
int stopDescriptor() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // The signals must be blocked, or their default action would end the process before the
    // descriptor could report them. Both failures come back as -1 with errno set.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        return -1;
    }
    return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

int run(int argc, char** argv) {
    using namespace vq::sim;
    const auto parsed = parseOptions({argv + 1, argv + argc});
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << "vq-uhf-sim: " << vq::base::printable(*message, 1024) << "\n" << usageText();
        return kUsageError;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "vq-uhf-sim " << vq::kVersion << "\n";
        return 0;
    }

    // The population is settled in steps, each overriding the one before: the demo tags, then a
    // scenario's whole reader, then random Gen2 tags, then an emptied field for the conveyor.
    // Shuffling, baud code and address come after, because assigning a new Reader would discard
    // them.
    Reader reader({}, demoPopulation());
    if (options.scenario) {
        auto loaded = loadScenarioFile(*options.scenario);
        if (const auto* message = std::get_if<std::string>(&loaded)) {
            return fatal("scenario " + *message, kUsageError);
        }
        auto& scenario = std::get<Scenario>(loaded);
        reader = Reader(scenario.reader, std::move(scenario.population));
    }
    if (options.tags) {
        reader.population().gen2 = randomGen2Tags(*options.tags, options.seed);
    }
    std::optional<Conveyor> conveyor;
    if (options.conveyor) {
        // The conveyor takes the front of this vector for the tag passing, so no other Gen2 tag
        // may be in it.
        reader.population().gen2.clear();
        conveyor.emplace(conveyorTags(*options.conveyor, options.seed),
                         std::chrono::milliseconds(options.dwellMs),
                         std::chrono::milliseconds(options.gapMs));
    }
    if (!options.fixedOrder) {
        reader.shuffleRounds(options.seed);
    }
    if (options.baud) {
        reader.params().baudCode = *options.baud;
    }
    if (options.address) {
        reader.params().address = *options.address;
    }

    // Signals are blocked before the COM number is registered, so a stop request from then on
    // waits for the server loop and the unregistering below still happens.
    const int stopFd = stopDescriptor();
    if (stopFd < 0) {
        return fatal(std::string("cannot watch for signals: ") + std::strerror(errno));
    }
    ServeOptions serve{
        options.lineRate, options.faultRate, options.seed, options.targetedFaults, {}};
    if (conveyor) {
        // The first tag enters with the first request, so a client finds the conveyor at its
        // start however long it took to come.
        serve.beforeRequest = [&conveyor, &reader,
                               start = std::optional<PtyServer::Clock::time_point>()](
                                  PtyServer::Clock::time_point now) mutable {
            // Only the first request sets the start, so the elapsed time there is 0; a request 500
            // ms later advances the conveyor to 500 ms.
            if (!start) {
                start = now;
            }
            conveyor->advanceTo(std::chrono::duration_cast<std::chrono::milliseconds>(now - *start),
                                reader.population().gen2);
        };
    }
    PtyServer server(reader, serve);
    std::string error;
    if (!server.open(&error)) {
        return fatal("cannot create the pseudo-terminal: " + error);
    }
    const auto com =
        vq::ports::registerDevice(server.slavePath(), options.com, &error, options.serial);
    if (!com) {
        return fatal("cannot register a COM number: " + error);
    }
    // std::endl flushes, so a program reading this through a pipe learns the number while the
    // server runs.
    std::cout << "vq-uhf-sim: serving COM" << *com << " on " << server.slavePath() << std::endl;

    // The result is kept rather than acted on at once, so a failed run still gives back the COM
    // number and writes its dump.
    const bool served = server.run(stopFd, &error);
    vq::ports::unregisterDevice(*com);
    ::close(stopFd);
    if (options.faultRate > 0.0 || !options.targetedFaults.empty()) {
        std::cerr << "vq-uhf-sim: " << server.faults().faulted() << " of "
                  << server.faults().answers() << " answers spoiled\n";
    }
    int status = 0;
    if (options.dump) {
        // With a conveyor the field holds just the passing tag; tags() merges it into the full
        // list.
        const auto tags =
            conveyor ? conveyor->tags(reader.population().gen2) : reader.population().gen2;
        std::string dumpError;
        if (!writeDump(*options.dump, tags, &dumpError)) {
            status = fatal(dumpError);
        }
    }
    if (!served) {
        return fatal(error);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (!vq::base::ensureStandardDescriptors())
        return 1;
    try {
        // An exception, such as the conveyor's for a dwell of 0, ends as a message and status 1.
        return run(argc, argv);
    } catch (const std::exception& e) {
        return fatal(std::string("unexpected failure: ") + e.what());
    }
}
