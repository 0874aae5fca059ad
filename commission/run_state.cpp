#include "commission/run_state.h"

#include <algorithm>
#include <initializer_list>

namespace vq::commission {

namespace {

const SerialRecord kFree{};

} // namespace

RunState::RunState(std::uint64_t serialStart, std::uint64_t count)
    : start_(serialStart), count_(count) {}

void RunState::apply(const Event& event) {
    if (event.step == Step::Run) {
        return;
    }
    if (event.step == Step::Failed) {
        ++failures_[event.tid];
        return;
    }
    const std::uint64_t serial = event.serial;
    if (const auto old = serials_.find(serial); old != serials_.end()) {
        if (old->second.state == SerialState::Done) {
            // A done serial stays done: no later event is written for it.
            return;
        }
        const auto bound = serialOfTid_.find(old->second.tid);
        if (bound != serialOfTid_.end() && bound->second == serial) {
            serialOfTid_.erase(bound);
        }
    }
    SerialState state = SerialState::Free;
    switch (event.step) {
    case Step::Writing:
        state = SerialState::InDoubt;
        break;
    case Step::Written:
        state = SerialState::Written;
        break;
    case Step::Verified:
        state = SerialState::Verified;
        break;
    case Step::Done:
        state = SerialState::Done;
        break;
    case Step::Retired:
        state = SerialState::Retired;
        break;
    case Step::Released:
    case Step::Run:
    case Step::Failed:
        break;
    }
    unfinished_.erase(serial);
    if (state == SerialState::Free) {
        serials_.erase(serial);
        freeFrom_ = std::min(freeFrom_, serial);
        return;
    }
    serials_[serial] = {state, event.epc, event.tid};
    if (state == SerialState::InDoubt || state == SerialState::Written ||
        state == SerialState::Verified) {
        unfinished_.insert(serial);
    }
    if (state == SerialState::Retired) {
        ++retired_;
    }
    if (state == SerialState::Done) {
        doneEpcs_[event.epc] = serial;
        ++done_;
    }
    if (state != SerialState::Retired) {
        serialOfTid_[event.tid] = serial;
    }
}

std::optional<std::string> RunState::refuses(const Event& event, bool lock) const {
    if (event.step == Step::Run) {
        return std::nullopt;
    }
    const SerialRecord& r = record(event.serial);
    const bool sameTag = r.tid == event.tid;
    const auto after = [&](std::initializer_list<SerialState> states) {
        return std::ranges::find(states, r.state) != states.end();
    };
    const char* needs = nullptr;
    switch (event.step) {
    case Step::Writing:
        needs = after({SerialState::Free}) ? nullptr : "a serial that is free";
        break;
    case Step::Written:
    case Step::Released:
        needs =
            after({SerialState::InDoubt}) && sameTag ? nullptr : "its writing line for that TID";
        break;
    case Step::Verified:
        needs =
            after({SerialState::Written}) && sameTag ? nullptr : "its written line for that TID";
        break;
    case Step::Done:
        if (lock) {
            needs = after({SerialState::Verified}) && sameTag ? nullptr
                                                              : "its verified line for that TID";
        } else {
            needs = after({SerialState::Written}) && sameTag ? nullptr
                                                             : "its written line for that TID";
        }
        break;
    case Step::Failed:
        needs =
            after({SerialState::InDoubt, SerialState::Written, SerialState::Verified}) && sameTag
                ? nullptr
                : "its writing line for that TID";
        break;
    case Step::Retired:
        needs =
            after({SerialState::Done, SerialState::Retired}) ? "a serial not settled yet" : nullptr;
        break;
    case Step::Run:
        break;
    }
    if (needs == nullptr) {
        return std::nullopt;
    }
    return "a " + std::string(stepName(event.step)) + " line for serial " +
           std::to_string(event.serial) + " and TID " + event.tid + " needs " + needs;
}

Decision RunState::decide(const FieldTag& tag) const {
    const auto bound = serialOfTid_.find(tag.tid);
    if (bound == serialOfTid_.end()) {
        return {failuresOf(tag.tid) >= kMostFailuresPerTag ? Action::Skip : Action::New, {}};
    }
    const std::uint64_t serial = bound->second;
    const SerialRecord& r = record(serial);
    if (r.state == SerialState::Done || failuresOf(tag.tid) >= kMostFailuresPerTag) {
        return {Action::Skip, serial};
    }
    const bool holdsIt = tag.epc == r.epc;
    switch (r.state) {
    case SerialState::InDoubt:
        return {holdsIt ? Action::ConfirmWrite : Action::Release, serial};
    case SerialState::Written:
        return {holdsIt ? Action::Verify : Action::Retire, serial};
    case SerialState::Verified:
        return {holdsIt ? Action::Lock : Action::Retire, serial};
    case SerialState::Free:
    case SerialState::Done:
    case SerialState::Retired:
        break;
    }
    return {Action::New, {}};
}

std::optional<std::uint64_t> RunState::nextFreeSerial() const {
    // Every serial below freeFrom_ is given: the walk starts there, not at the first serial.
    std::uint64_t candidate = std::max(start_, freeFrom_);
    for (auto it = serials_.lower_bound(candidate); it != serials_.end() && it->first == candidate;
         ++it) {
        ++candidate;
    }
    freeFrom_ = candidate;
    if (!isRunSerial(candidate)) {
        return std::nullopt;
    }
    return candidate;
}

bool RunState::isRunSerial(std::uint64_t serial) const {
    return serial >= start_ && serial - start_ < count_ + retired_;
}

const SerialRecord& RunState::record(std::uint64_t serial) const {
    const auto it = serials_.find(serial);
    return it == serials_.end() ? kFree : it->second;
}

bool RunState::isDoneEpc(const std::string& epc) const {
    return doneEpcs_.contains(epc);
}

int RunState::failuresOf(const std::string& tid) const {
    const auto it = failures_.find(tid);
    return it == failures_.end() ? 0 : it->second;
}

std::vector<std::uint64_t> RunState::unfinished() const {
    return {unfinished_.begin(), unfinished_.end()};
}

std::vector<std::uint64_t> RunState::retired() const {
    std::vector<std::uint64_t> serials;
    for (const auto& [serial, r] : serials_) {
        if (r.state == SerialState::Retired) {
            serials.push_back(serial);
        }
    }
    return serials;
}

} // namespace vq::commission
