// vq-uhf watch: the live table of the tags in the field. The rounds run on their own thread, so
// that the table redraws and the keys answer while the reader is busy with a round.
#include "commands.h"

#include "command_support.h"
#include "json_output.h"
#include "read_loop.h"
#include "read_outputs.h"
#include "standard_output.h"
#include "terminal_screen.h"

#include "reads/departed_marks.h"
#include "reads/event_sinks.h"
#include "reads/summary.h"
#include "reads/watch_table.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include <unistd.h>

namespace vq::cli {

namespace {

using Steady = std::chrono::steady_clock;

constexpr auto kTerminalFrame = std::chrono::milliseconds(200); // at most five a second
constexpr auto kPlainFrame = std::chrono::seconds(5);

// The table of the moment: the stream's tags, those departed a while ago taken out.
std::vector<std::string> tableLines(const reads::ReadStream& stream, reads::DepartedMarks& marks,
                                    const reads::WatchView& view) {
    reads::Snapshot s = stream.snapshot();
    marks.apply(s);
    return reads::watchLines(s, view);
}

// The live table on the terminal until q, Ctrl-C or a signal.
void showOnTerminal(const reads::ReadStream& stream, reads::DepartedMarks& marks,
                    reads::WatchView view, std::atomic<bool>& quit,
                    const std::function<bool()>& stopped) {
    TerminalScreen screen(STDIN_FILENO, STDOUT_FILENO);
    auto nextFrame = Steady::now();
    while (!stopped()) {
        // The figures move on their own: a frame every 200 ms, and no more often, whatever keys
        // come. Each frame asks the terminal's size, so a resize shows within 200 ms without a
        // SIGWINCH handler.
        if (Steady::now() >= nextFrame) {
            const auto size = terminalSize(STDOUT_FILENO);
            view.width = size ? size->columns : 80;
            view.height = size ? size->rows : 24;
            screen.draw(reads::terminalFrame(tableLines(stream, marks, view)));
            nextFrame = Steady::now() + kTerminalFrame;
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextFrame - Steady::now());
        const auto key = screen.key(static_cast<int>(std::max<long>(wait.count(), 0)));
        if (key == 'q' || key == 'Q') {
            quit = true;
        } else if (key == '\x03') {
            requestStop(SIGINT); // as Ctrl-C outside the raw mode: the same end, the same status
        } else if (key == 's' || key == 'S') {
            view.sort = reads::nextSort(view.sort);
        }
    }
    screen.restore();
}

bool printPlain(const reads::ReadStream& stream, reads::DepartedMarks& marks,
                const reads::WatchView& view) {
    for (const std::string& line : tableLines(stream, marks, view)) {
        std::cout << line << "\n";
    }
    std::cout << "\n";
    std::cout.flush();
    return static_cast<bool>(std::cout);
}

// The plain table every five seconds, for a pipe or a file; false when it cannot be written.
bool showPlain(const reads::ReadStream& stream, reads::DepartedMarks& marks,
               const reads::WatchView& view, const std::function<bool()>& stopped) {
    auto next = Steady::now() + kPlainFrame;
    while (!stopped()) {
        if (Steady::now() < next) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        next += kPlainFrame;
        if (!printPlain(stream, marks, view)) {
            return false;
        }
    }
    return printPlain(stream, marks, view); // how the field stood at the end
}

} // namespace

int runWatch(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    // A reader of the table that goes away (`| head`) ends the run through its normal path,
    // with the summary, as for inventory --follow.
    std::signal(SIGPIPE, SIG_IGN);
    reads::ReadStream stream(
        port.handle(), [] { return reads::Clock::now(); }, decoderOf(o));
    stream.setResultText(roundResultText);
    stream.setFilter(o.tagFilter);
    // Departed tags are marked, then leave the table.
    reads::PresenceSink presence(presenceSettings(o, port.handle(), port.device()));
    reads::DepartedMarks marks;
    presence.addConsumer(marks);
    stream.addSink(presence);
    stream.setDevice(deviceOf(port.handle()));

    std::atomic<bool> quit = false;
    // --duration ends the run as a signal would.
    const auto end = o.duration ? std::optional(Steady::now() + *o.duration) : std::nullopt;
    const std::function<bool()> stopped = [&] {
        return quit || stopSignal() != 0 || (end && Steady::now() >= *end);
    };
    int roundsStatus = 0;
    std::thread rounds([&] {
        // On the terminal the table shows failed rounds and reconnections; stderr lines would
        // tear it.
        roundsStatus = runRounds(port, stream, {std::nullopt, o.intervalMs, !terminal}, stopped);
        quit = true;
    });
    // However this function is left, the rounds end before the port closes.
    struct JoinRounds {
        std::atomic<bool>& quit;
        std::thread& rounds;
        ~JoinRounds() {
            quit = true;
            if (rounds.joinable()) {
                rounds.join();
            }
        }
    } joinRounds{quit, rounds};

    int status = 0;
    reads::WatchView view;
    view.port = "COM" + std::to_string(port.handle());
    view.decode = o.decode;
    view.localTime = o.localTime;
    // Colour only where a person looks at it, and not for one who asked for none (no-color.org).
    const char* noColour = std::getenv("NO_COLOR");
    view.colour = terminal && (noColour == nullptr || *noColour == '\0');
    if (terminal) {
        showOnTerminal(stream, marks, view, quit, stopped);
    } else if (!showPlain(stream, marks, view, stopped)) {
        status = kExitFailure;
    }
    quit = true;
    rounds.join();
    status = std::max(status, roundsStatus);
    // Why the table stopped, before the summary (as inventory says it).
    if (reportLostStandardOutput()) {
        status = kExitFailure;
    }
    std::cerr << "vq-uhf: " << reads::summaryLine(stream.finish()) << "\n";
    return status;
}

} // namespace vq::cli
