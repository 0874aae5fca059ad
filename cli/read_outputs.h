// What `inventory` and `watch` make of the read stream: the output of --format, the decoder of
// --decode, and the reader's status texts as the command line words them.
#pragma once

#include "options.h"

#include "reads/event_sinks.h"
#include "reads/line_output.h"
#include "reads/read_event.h"
#include "reads/read_sink.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vq::cli {

// The sink of a --format, writing to out, with the URI when decode.
std::unique_ptr<reads::ReadSink> outputFor(OutputFormat format, reads::LineOutput& out,
                                           bool decode);

// The tag events of --report events or interval=S as lines of a --format.
std::unique_ptr<reads::EventLines> eventOutputFor(OutputFormat format, reads::LineOutput& out,
                                                  bool decode);

// The presence tracker's settings of the options, for the reader on this port (its device
// path, "?" when not known), with a new run id.
reads::PresenceSettings presenceSettings(const Options& o, int com, const std::string& device);

// The GS1 pure identity URI of an EPC with --decode; no decoder without it.
reads::Decoder decoderOf(const Options& o);

// The text a round carries for its result: for a round with tags the reader's words, as the
// text output's round line shows them; for a failed round the words of the failure report on
// stderr.
std::string roundResultText(std::uint8_t code);

} // namespace vq::cli
