// vq-uhf inventory: rounds of the Gen2 inventory, a number of them or until a signal, written as
// text, CSV or JSON lines through the read stream.
#include "commands.h"

#include "command_support.h"
#include "epcis_output.h"
#include "http_output.h"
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
    if (!o.httpWarning.empty()) {
        std::cerr << "vq-uhf: " << o.httpWarning << "\n";
    }
    // The document is opened before the port, so that a file that cannot be written ends the
    // command before anything is read.
    std::unique_ptr<EpcisOutput> epcisOutput;
    if (!o.epcisFile.empty() && !(epcisOutput = EpcisOutput::open(o.epcisFile))) {
        return 2; // as a usage error: nothing was started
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
    stream.setFilter(o.tagFilter);
    StopAwareOutput standardOutput(STDOUT_FILENO, stopped);
    // --report events and interval=S: the tracker takes the reads, and every output its events.
    // --epcis takes the tracker's arrivals and departures in any report mode.
    const bool events = o.report != ReportMode::Reads;
    std::unique_ptr<reads::PresenceSink> presence;
    if (events || epcisOutput) {
        presence = std::make_unique<reads::PresenceSink>(
            presenceSettings(o, port.handle(), port.device()));
        stream.addSink(*presence);
    }
    std::unique_ptr<reads::ReadSink> output;
    std::unique_ptr<reads::EventLines> eventOutput;
    if (events) {
        eventOutput = eventOutputFor(o.format, standardOutput, o.decode);
        presence->addConsumer(*eventOutput);
    } else {
        output = outputFor(o.format, standardOutput, o.decode);
        stream.addSink(*output);
    }
    // With --mqtt every read (or event) also goes to the broker, on the publisher's own thread.
    std::unique_ptr<MqttOutput> mqttOutput;
    if (o.publisher) {
        mqttOutput = std::make_unique<MqttOutput>(*o.publisher, port.handle(), o.decode, events);
        if (events) {
            presence->addConsumer(mqttOutput->events());
        } else {
            stream.addSink(mqttOutput->sink());
        }
        if (!o.haDiscoveryPrefix.empty())
            mqttOutput->enableHaDiscovery(o.haDiscoveryPrefix, *presence, port.device());
    }
    // With --http-post the same to the webhook, batched, on its own thread.
    std::unique_ptr<HttpOutput> httpOutput;
    if (o.webhook) {
        httpOutput = std::make_unique<HttpOutput>(*o.webhook, o.decode);
        if (events) {
            presence->addConsumer(httpOutput->events());
        } else {
            stream.addSink(httpOutput->sink());
        }
    }
    if (epcisOutput) {
        epcisOutput->setReadPoint(o, EpcisOutput::readerName(port.device(), port.handle()));
        presence->addConsumer(*epcisOutput);
    }

    RoundPlan plan;
    if (!o.follow) {
        plan.rounds = static_cast<std::uint64_t>(o.rounds);
    }
    plan.intervalMs = o.intervalMs;
    int status = runRounds(port, stream, plan, stopped);
    const reads::Snapshot last = stream.finish();
    const bool summary = o.follow || o.publisher || o.webhook || presence;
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
    std::optional<reads::PublishCounts> posted;
    if (httpOutput) {
        posted = httpOutput->finish();
        if (posted->dropped + posted->refused + posted->undelivered > 0 && status == 0) {
            status = 1;
        }
    }
    std::string epcisCount;
    if (epcisOutput) {
        if (!epcisOutput->finish() && status == 0) {
            status = 1;
        }
        epcisCount = "; EPCIS: " + reads::counted(epcisOutput->appended(), "event", "events");
    }
    if (summary) {
        std::cerr << "vq-uhf: " << reads::summaryLine(last, published, posted)
                  << (events ? "; events: " + reads::presenceSummary(presence->counts()) : "")
                  << epcisCount << "\n";
    }
    return status;
}

} // namespace vq::cli
