// vq-uhf inventory: rounds of the Gen2 inventory, a number of them or until a signal, written as
// text, CSV or JSON lines through the read stream.
#include "commands.h"

#include "command_support.h"
#include "json_output.h"
#include "mqtt_output.h"
#include "read_loop.h"
#include "read_outputs.h"
#include "stop_aware_output.h"

#include "reads/summary.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

#include <unistd.h>

namespace vq::cli {

int runInventory(const Options& o) {
    if (!o.mqttWarning.empty()) {
        std::cerr << "vq-uhf: " << o.mqttWarning << "\n";
    }
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    if (o.follow) {
        // A reader of the output that goes away (`| head`) ends the run through its normal
        // path, with the summary, instead of killing it.
        std::signal(SIGPIPE, SIG_IGN);
    }
    reads::ReadStream stream(
        port.handle(), [] { return reads::Clock::now(); }, decoderOf(o));
    stream.setResultText(roundResultText);
    stream.setDevice(deviceOf(port.handle()));
    // --duration ends the run as a signal would: between two rounds, during a pause, or while
    // standard output is blocked.
    const auto end =
        o.duration ? std::optional(std::chrono::steady_clock::now() + *o.duration) : std::nullopt;
    const auto stopped = [end] {
        return stopSignal() != 0 || (end && std::chrono::steady_clock::now() >= *end);
    };
    StopAwareOutput standardOutput(STDOUT_FILENO, stopped);
    const auto output = outputFor(o.format, standardOutput, o.decode);
    stream.addSink(*output);
    // With --mqtt every read also goes to the broker: one more sink, on its own thread.
    std::unique_ptr<MqttOutput> mqttOutput;
    if (o.publisher) {
        mqttOutput = std::make_unique<MqttOutput>(*o.publisher, port.handle(), o.decode);
        stream.addSink(mqttOutput->sink());
    }

    RoundPlan plan;
    if (!o.follow) {
        plan.rounds = static_cast<std::uint64_t>(o.rounds);
    }
    plan.intervalMs = o.intervalMs;
    int status = runRounds(port, stream, plan, stopped);
    const reads::Snapshot last = stream.finish();
    const bool summary = o.follow || o.publisher;
    if (!standardOutput.ok()) {
        std::cerr << "vq-uhf: standard output: " << standardOutput.failure()
                  << (summary ? " (the summary counts the reads written)" : "") << "\n";
        status = kExitFailure;
    }
    std::optional<reads::PublishCounts> published;
    if (mqttOutput) {
        published = mqttOutput->finish();
        // Reads that never reached the broker, or that it refused, fail the run, as a failed
        // round does.
        if (published->dropped + published->refused + published->undelivered > 0 && status == 0) {
            status = 1;
        }
    }
    if (summary) {
        std::cerr << "vq-uhf: " << reads::summaryLine(last, published) << "\n";
    }
    return status;
}

} // namespace vq::cli
