// vq-uhf inventory: rounds of the Gen2 inventory, a number of them or until a signal, written as
// text, CSV or JSON lines through the read stream.
#include "commands.h"

#include "command_support.h"
#include "mqtt_output.h"
#include "read_loop.h"
#include "read_outputs.h"

#include "reads/summary.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

namespace vq::cli {

int runInventory(const Options& o) {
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
    const auto output = outputFor(o.format, std::cout, o.decode);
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
    // --duration ends the run as a signal would, between two rounds or during a pause.
    const auto end =
        o.duration ? std::optional(std::chrono::steady_clock::now() + *o.duration) : std::nullopt;
    int status = runRounds(port, stream, plan, [&] {
        return stopSignal() != 0 || (end && std::chrono::steady_clock::now() >= *end);
    });
    const reads::Snapshot last = stream.finish();
    std::optional<reads::PublishCounts> published;
    if (mqttOutput) {
        published = mqttOutput->finish();
        // Reads that never reached the broker fail the run, as a failed round does.
        if (published->dropped + published->undelivered > 0 && status == 0) {
            status = 1;
        }
    }
    if (o.follow || published) {
        std::cerr << "vq-uhf: " << reads::summaryLine(last, published) << "\n";
    }
    return status;
}

} // namespace vq::cli
