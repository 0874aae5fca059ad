#include "sim/model/reader.h"

#include "protocol/codes.h"

#include <algorithm>

namespace vq::sim {

namespace st = proto::status;
using proto::Cmd;

bool validFrequencyPair(std::uint8_t high, std::uint8_t low) {
    const FrequencyRange range = decodeFrequencyPair(high, low);
    if (range.band >= std::size(kBands)) {
        return false;
    }
    const std::uint8_t channels = kBands[range.band].channels;
    return range.highChannel < channels && range.lowChannel <= range.highChannel;
}

FrequencyRange decodeFrequencyPair(std::uint8_t high, std::uint8_t low) {
    return {static_cast<std::uint8_t>((high >> 6) << 2 | (low >> 6)),
            static_cast<std::uint8_t>(low & 0x3F), static_cast<std::uint8_t>(high & 0x3F)};
}

void encodeFrequencyPair(const FrequencyRange& range, std::uint8_t& high, std::uint8_t& low) {
    high = static_cast<std::uint8_t>(((range.band >> 2) & 0x03) << 6 | (range.highChannel & 0x3F));
    low = static_cast<std::uint8_t>((range.band & 0x03) << 6 | (range.lowChannel & 0x3F));
}

proto::Frame Reader::reply(const proto::Frame& request, std::uint8_t status,
                           std::vector<std::uint8_t> data) const {
    return proto::Frame{proto::Direction::Reply, params_.address, request.seq, request.cmd, status,
                        std::move(data)};
}

std::vector<proto::Frame> Reader::handle(const proto::Frame& request) {
    lastAirTimeMs_ = 0;
    if (request.address != params_.address && request.address != proto::kBroadcastAddress) {
        return {};
    }
    Answer answer{st::IllegalCommand, {}};
    switch (static_cast<Cmd>(request.cmd)) {
    case Cmd::GetInfo:
        answer = getInfo(request.data);
        break;
    case Cmd::SetAddress:
        // The reply already carries the new address, so it is built after the change.
        answer = setAddress(request.data);
        break;
    case Cmd::SetPower:
        answer = setPower(request.data);
        break;
    case Cmd::SetFrequency:
        answer = setFrequency(request.data);
        break;
    case Cmd::SetBaud:
        answer = setBaud(request.data);
        break;
    case Cmd::SetScanTime:
        answer = setScanTime(request.data);
        break;
    case Cmd::G2Inventory:
        if (!request.data.empty()) {
            answer = {st::CommandLengthWrong, {}};
            break;
        }
        return g2Inventory(request);
    case Cmd::G2Read:
        answer = g2Read(request.data);
        break;
    default:
        break;
    }
    return {reply(request, answer.status, std::move(answer.data))};
}

Reader::Answer Reader::getInfo(const std::vector<std::uint8_t>& data) const {
    if (!data.empty()) {
        return {st::CommandLengthWrong, {}};
    }
    const ReaderParams& p = params_;
    return {st::Ok,
            {p.versionMajor, p.versionMinor, p.type, p.protocols, p.freqHigh, p.freqLow, p.power,
             p.scanTime}};
}

Reader::Answer Reader::setAddress(const std::vector<std::uint8_t>& data) {
    if (data.size() != 1) {
        return {st::CommandLengthWrong, {}};
    }
    if (data[0] == proto::kBroadcastAddress) {
        return {st::ParameterError, {}};
    }
    params_.address = data[0];
    return {st::Ok, {}};
}

Reader::Answer Reader::setPower(const std::vector<std::uint8_t>& data) {
    if (data.size() != 1) {
        return {st::CommandLengthWrong, {}};
    }
    if (data[0] > kMaxPower) {
        return {st::ParameterError, {}};
    }
    params_.power = data[0];
    return {st::Ok, {}};
}

Reader::Answer Reader::setFrequency(const std::vector<std::uint8_t>& data) {
    if (data.size() != 2) {
        return {st::CommandLengthWrong, {}};
    }
    if (!validFrequencyPair(data[0], data[1])) {
        return {st::ParameterError, {}};
    }
    params_.freqHigh = data[0];
    params_.freqLow = data[1];
    return {st::Ok, {}};
}

Reader::Answer Reader::setBaud(const std::vector<std::uint8_t>& data) {
    if (data.size() != 1) {
        return {st::CommandLengthWrong, {}};
    }
    if (!proto::baudRateOfCode(data[0])) {
        return {st::ParameterError, {}};
    }
    params_.baudCode = data[0];
    return {st::Ok, {}};
}

Reader::Answer Reader::setScanTime(const std::vector<std::uint8_t>& data) {
    if (data.size() != 1) {
        return {st::CommandLengthWrong, {}};
    }
    if (data[0] < kMinScanTime) {
        return {st::ParameterError, {}};
    }
    params_.scanTime = data[0];
    return {st::Ok, {}};
}

std::vector<proto::Frame> Reader::g2Inventory(const proto::Frame& request) {
    std::vector<const Gen2Tag*> seen;
    for (const Gen2Tag& tag : population_.gen2) {
        if (tag.answers()) {
            seen.push_back(&tag);
        }
    }
    if (roundOrder_) {
        std::shuffle(seen.begin(), seen.end(), *roundOrder_);
    }
    std::uint8_t finalStatus = st::InventoryDone;
    if (params_.tagCapacity != 0 && seen.size() > params_.tagCapacity) {
        seen.resize(params_.tagCapacity);
        finalStatus = st::ReaderFull;
    }
    const std::uint32_t scanMs = std::uint32_t{params_.scanTime} * 100;
    if (params_.tagReadMs != 0 && seen.size() * params_.tagReadMs > scanMs) {
        seen.resize(scanMs / params_.tagReadMs);
        finalStatus = st::ScanTimeOverflow;
    }
    lastAirTimeMs_ =
        static_cast<std::uint32_t>(std::min<std::size_t>(seen.size() * params_.tagReadMs, scanMs));
    if (seen.empty() && finalStatus == st::InventoryDone) {
        return {reply(request, st::NoTag, {0x00})};
    }

    // Whole records only; every frame but the last says more follow.
    std::vector<proto::Frame> frames;
    std::vector<std::uint8_t> data{0};
    for (const Gen2Tag* tag : seen) {
        const auto& epc = tag->epc();
        if (data.size() + 1 + epc.size() > proto::kMaxReplyData) {
            frames.push_back(reply(request, st::MoreData, std::move(data)));
            data = {0};
        }
        ++data[0];
        data.push_back(static_cast<std::uint8_t>(epc.size()));
        data.insert(data.end(), epc.begin(), epc.end());
    }
    frames.push_back(reply(request, finalStatus, std::move(data)));
    return frames;
}

Reader::Answer Reader::g2Read(const std::vector<std::uint8_t>& data) const {
    // bank, pointer, count, password(4), L, EPC(L), mask flag, mask address, mask length
    constexpr std::size_t kFixed = 11;
    if (data.size() < 8 || data.size() != kFixed + data[7]) {
        return {st::CommandLengthWrong, {}};
    }
    const std::uint8_t bank = data[0];
    const std::uint8_t pointer = data[1];
    const std::uint8_t count = data[2];
    const std::uint32_t password = std::uint32_t{data[3]} << 24 | std::uint32_t{data[4]} << 16 |
                                   std::uint32_t{data[5]} << 8 | data[6];
    const std::size_t epcLength = data[7];
    const auto epcBegin = data.begin() + 8;
    const std::vector<std::uint8_t> target(epcBegin,
                                           epcBegin + static_cast<std::ptrdiff_t>(epcLength));
    const std::uint8_t maskFlag = data[8 + epcLength];
    const std::size_t maskAddress = data[9 + epcLength];
    const std::size_t maskLength = data[10 + epcLength];

    if (count == 0 || count > kMaxReadWords || bank > 3 || epcLength > kMaxEpcBytes ||
        maskFlag > 1 || (maskFlag == 1 && maskAddress + maskLength > epcLength)) {
        return {st::ParameterError, {}};
    }

    const auto addressed = [&](const Gen2Tag& tag) {
        const auto& epc = tag.epc();
        if (maskFlag == 0) {
            return epcLength == 0 || epc == target;
        }
        return epc.size() >= maskAddress + maskLength &&
               std::equal(target.begin() + static_cast<std::ptrdiff_t>(maskAddress),
                          target.begin() + static_cast<std::ptrdiff_t>(maskAddress + maskLength),
                          epc.begin() + static_cast<std::ptrdiff_t>(maskAddress));
    };
    const auto found =
        std::find_if(population_.gen2.begin(), population_.gen2.end(),
                     [&](const Gen2Tag& tag) { return tag.answers() && addressed(tag); });
    if (found == population_.gen2.end()) {
        return {st::NoTag, {}};
    }

    const ReadResult result = found->read(static_cast<Bank>(bank), pointer, count, password);
    switch (result.outcome) {
    case ReadOutcome::PasswordWrong:
        return {st::AccessPasswordError, {}};
    case ReadOutcome::Overrun:
        return {st::TagError, {proto::tagerr::MemoryOverrun}};
    case ReadOutcome::Locked:
        return {st::TagError, {proto::tagerr::MemoryLocked}};
    case ReadOutcome::Ok:
        break;
    }
    std::vector<std::uint8_t> out;
    out.reserve(result.words.size() * 2);
    for (std::uint16_t word : result.words) {
        out.push_back(static_cast<std::uint8_t>(word >> 8));
        out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    return {st::Ok, std::move(out)};
}

} // namespace vq::sim
