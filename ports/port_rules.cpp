#include "ports/port_rules.h"

#include "protocol/codes.h"

#include <array>

namespace vq::ports {

namespace {

constexpr std::array<std::uint8_t, 6> kBaudSearchOrder = {6, 5, 4, 2, 1, 0};

bool isAlreadyOpen(std::int32_t result) {
    return result == proto::status::PortAlreadyOpen;
}

bool isCommunicationError(std::int32_t result) {
    return result == proto::status::CommError;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::span<const std::uint8_t> baudSearchOrder() {
    return kBaudSearchOrder;
}

BaudSearch searchBaud(const std::function<std::int32_t(std::uint8_t code)>& open) {
    BaudSearch search;
    for (const std::uint8_t code : kBaudSearchOrder) {
        search.baudCode = code;
        search.result = open(code);
        if (search.alreadyOpen() || search.opened()) {
            break;
        }
    }
    return search;
}

bool BaudSearch::opened() const {
    return result == proto::status::Ok;
}

bool BaudSearch::alreadyOpen() const {
    return isAlreadyOpen(result);
}

bool readerUnreachable(std::int32_t infoResult) {
    return isAlreadyOpen(infoResult) || isCommunicationError(infoResult);
}

bool listsOpenedPort(std::int32_t openedPort, std::int32_t result) {
    return openedPort != kNoPort && !isAlreadyOpen(result) && !isCommunicationError(result);
}

bool reportsCommunicationError(std::int32_t openedPort, std::int32_t result) {
    return openedPort == kNoPort && isCommunicationError(result);
}

std::string_view portNumberText(std::string_view item) {
    while (!item.empty() && isBlank(item.front()))
        item.remove_prefix(1);
    while (!item.empty() && isBlank(item.back()))
        item.remove_suffix(1);
    if (item.starts_with("COM"))
        item.remove_prefix(3);
    return item;
}

ReopenWalk reopenFirstAnswering(std::span<const std::int32_t> ports,
                                const std::function<std::int32_t(std::int32_t port)>& reopen,
                                const std::function<void(std::int32_t port)>& dropped) {
    ReopenWalk walk;
    for (const std::int32_t port : ports) {
        if (reopen(port) == proto::status::Ok) {
            walk.reopened = true;
            break;
        }
        ++walk.dropped;
        dropped(port);
    }
    return walk;
}

} // namespace vq::ports
