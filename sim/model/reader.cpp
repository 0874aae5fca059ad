/*
 * Turns one request frame into its reply frames. Requests for another reader get none; a Gen2
 * inventory has its own path, and other commands are offered in turn to the configuration, Gen2
 * and 6B functions until one takes them. These work on the reader's own parameters and population,
 * so their changes carry over to the next request.
 */
#include "sim/model/reader.h"

#include "protocol/codes.h"
#include "protocol/messages.h"
#include "sim/model/commands.h"

#include <algorithm>

namespace vq::sim {

namespace st = proto::status;
using proto::Cmd;

// Returns the first tag that is both within reach and selected by the target's test on its EPC, or
// null. Killed tags are out of reach in every mode; Present differs from Answering by admitting
// read-protected ones.
Gen2Tag* selectTag(std::vector<Gen2Tag>& tags, const proto::G2Target& target, Reach reach) {
    const auto inReach = [reach](const Gen2Tag& tag) {
        switch (reach) {
        case Reach::Answering:
            return tag.answers();
        case Reach::ReadProtected:
            return !tag.killed() && tag.readProtected();
        case Reach::Present:
            return !tag.killed();
        }
        return false;
    };
    const auto found = std::ranges::find_if(
        tags, [&](const Gen2Tag& tag) { return inReach(tag) && target.selects(tag.epc()); });
    return found == tags.end() ? nullptr : &*found;
}

proto::Frame Reader::reply(const proto::Frame& request, std::uint8_t status,
                           std::vector<std::uint8_t> data) const {
    return proto::Frame{proto::Direction::Reply, params_.address, request.seq, request.cmd, status,
                        std::move(data)};
}

std::vector<proto::Frame> Reader::handle(const proto::Frame& request) {
    // Cleared first, so that a request without an inventory round reports no air time from the one
    // before.
    lastAirTimeMs_ = 0;
    if (request.address != params_.address && request.address != proto::kBroadcastAddress) {
        return {};
    }
    const auto cmd = static_cast<Cmd>(request.cmd);
    const std::span<const std::uint8_t> data(request.data);
    if (cmd == Cmd::G2Inventory) {
        if (!data.empty()) {
            return {reply(request, st::CommandLengthWrong, {})};
        }
        return g2Inventory(request);
    }
    std::vector<Answer> answers;
    // A configuration reply is built after the change: SetAddress answers from its new address.
    if (auto answer = configCommand(cmd, data, params_)) {
        answers.push_back(std::move(*answer));
    } else if (auto tagAnswer = gen2TagCommand(cmd, data, population_.gen2)) {
        answers.push_back(std::move(*tagAnswer));
    } else if (auto iso6bAnswers = iso6bCommand(cmd, data, population_.iso6b)) {
        answers = std::move(*iso6bAnswers);
    } else {
        answers.push_back({st::IllegalCommand, {}});
    }
    std::vector<proto::Frame> frames;
    frames.reserve(answers.size());
    for (Answer& answer : answers) {
        frames.push_back(reply(request, answer.status, std::move(answer.data)));
    }
    return frames;
}

std::vector<proto::Frame> Reader::g2Inventory(const proto::Frame& request) {
    std::vector<const Gen2Tag*> seen;
    for (const Gen2Tag& tag : population_.gen2) {
        if (tag.answers()) {
            seen.push_back(&tag);
        }
    }
    // Shuffled before the cuts below, so a limited round can report different tags each time.
    if (roundOrder_) {
        std::shuffle(seen.begin(), seen.end(), *roundOrder_);
    }
    std::uint8_t finalStatus = st::InventoryDone;
    if (params_.tagCapacity != 0 && seen.size() > params_.tagCapacity) {
        seen.resize(params_.tagCapacity);
        finalStatus = st::ReaderFull;
    }
    const std::uint32_t scanMs = std::uint32_t{params_.scanTime} * 100;
    // Runs on what the capacity left, and its status replaces ReaderFull. With scanTime 30 and
    // tagReadMs 40, 100 tags need 4000 ms of 3000, so 75 remain.
    if (params_.tagReadMs != 0 && seen.size() * params_.tagReadMs > scanMs) {
        seen.resize(scanMs / params_.tagReadMs);
        finalStatus = st::ScanTimeOverflow;
    }
    lastAirTimeMs_ =
        static_cast<std::uint32_t>(std::min<std::size_t>(seen.size() * params_.tagReadMs, scanMs));
    // A round cut to nothing by the scan time is not an empty field: it keeps ScanTimeOverflow and
    // goes on to the packing below.
    if (seen.empty() && finalStatus == st::InventoryDone) {
        return {reply(request, st::NoTag, proto::packInventoryRecords({}).front())};
    }

    std::vector<std::vector<std::uint8_t>> records;
    records.reserve(seen.size());
    for (const Gen2Tag* tag : seen) {
        records.push_back(proto::epcRecord(tag->epc()));
    }
    auto payloads = proto::packInventoryRecords(records);
    // Every frame but the last says more follow.
    std::vector<proto::Frame> frames;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        const bool last = i + 1 == payloads.size();
        // The reason the round ended travels only in the last frame.
        frames.push_back(reply(request, last ? finalStatus : st::MoreData, std::move(payloads[i])));
    }
    return frames;
}

} // namespace vq::sim
