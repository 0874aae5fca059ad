#include "reads/read_stream.h"

#include "log/UHFReader_Head.h"
#include "protocol/hex.h"
#include "protocol/messages.h"

#include <algorithm>

namespace vq::reads {

ReadStream::ReadStream(int com, ClockFunction clock, Decoder decoder)
    : com_(com), clock_(std::move(clock)), decoder_(std::move(decoder)),
      resultText_(vq::ReturnCodeText), counters_(clock_()) {}

void ReadStream::setResultText(std::function<std::string(std::uint8_t code)> text) {
    resultText_ = std::move(text);
}

void ReadStream::addSink(ReadSink& sink) {
    sinks_.push_back(&sink);
}

Round ReadStream::addRound(const RoundAnswer& answer) {
    Round round;
    round.time = clock_();
    round.com = com_;
    round.device = device_;
    round.result = answer.result;
    round.resultText = resultText_(static_cast<std::uint8_t>(answer.result & 0xFF));
    round.detail = answer.detail;
    round.failed = !proto::inventoryResultCarriesRecords(answer.result);
    round.reportedTags = answer.tagCount;
    auto records =
        proto::inventoryRecords(answer.result, answer.list, answer.totalLength, answer.tagCount);
    {
        std::lock_guard lock(mutex_);
        round.number = ++rounds_;
        counters_.countRound(round.time, round.failed);
        round.reads.reserve(records.size());
        int index = 0;
        for (auto& record : records) {
            ++index;
            if (filter_.active() && !filter_.passes(record.epcHex)) {
                continue;
            }
            // A tag is decoded when it is not among the counted ones yet; the counts keep its
            // URI from then on. Without a decoder uri stays empty.
            std::string uri;
            if (decoder_) {
                if (const TagStats* known = counters_.find(record.epcHex)) {
                    uri = known->uri;
                } else {
                    const auto bytes = proto::parseHex(record.epcHex);
                    uri = decoder_(bytes ? *bytes : std::vector<std::uint8_t>{});
                }
            }
            round.reads.push_back(
                {round.time, round.number, index, std::move(record.epcHex), std::move(uri), com_});
        }
        if (filter_.active()) {
            round.reportedTags = static_cast<int>(round.reads.size());
        }
    }
    std::size_t taken = round.reads.size();
    for (ReadSink* sink : sinks_) {
        taken = std::min(taken, sink->round(round));
    }
    round.reads.resize(taken);
    std::lock_guard lock(mutex_);
    for (const TagRead& read : round.reads) {
        TagStats& tag = counters_.countRead(round.time, read.epc);
        if (tag.reads == 1) {
            tag.uri = read.uri;
        }
    }
    return round;
}

void ReadStream::setReconnections(std::uint64_t total) {
    std::lock_guard lock(mutex_);
    counters_.setReconnections(total);
}

Snapshot ReadStream::snapshot(bool withTags) const {
    const TimePoint now = clock_();
    std::lock_guard lock(mutex_);
    return counters_.snapshot(now, withTags);
}

Snapshot ReadStream::finish() {
    Snapshot last = snapshot(true);
    for (ReadSink* sink : sinks_) {
        sink->finish(last);
    }
    return last;
}

bool ReadStream::sinksOk() const {
    for (const ReadSink* sink : sinks_) {
        if (!sink->ok()) {
            return false;
        }
    }
    return true;
}

} // namespace vq::reads
