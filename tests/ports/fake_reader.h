// Scripts for the recording fake of the driver: a reader that opens on a COM number and
// answers the information query. Shared by the port and the configuration window tests.
#pragma once

#include "tests/fake_driver/fake_driver.h"

#include <cstdint>

namespace fake_reader {

// What the reader reports about itself; the defaults are a freshly shipped reader.
struct Info {
    std::uint8_t address = 0x00;
    std::uint8_t major = 3;
    std::uint8_t minor = 1;
    std::uint8_t type = 8;
    std::uint8_t protocols = 0x03;
    std::uint8_t maxByte = 0x3E; // User band, channel 62
    std::uint8_t minByte = 0x00; // User band, channel 0
    std::uint8_t power = 13;
    std::uint8_t scanTime = 30;
};

inline vq::fake::Reply infoReply(const Info& info = {}, std::int32_t result = 0) {
    return vq::fake::Reply{result}
        .set("comAdr", info.address)
        .fill("versionInfo", {info.major, info.minor})
        .set("readerType", info.type)
        .set("trType", info.protocols)
        .set("dmaxfre", info.maxByte)
        .set("dminfre", info.minByte)
        .set("powerdBm", info.power)
        .set("scanTime", info.scanTime);
}

inline void scriptInfo(const Info& info = {}, std::int32_t result = 0) {
    vq::fake::script("GetReaderInformation", infoReply(info, result));
}

// The driver writes the COM number into the handle on success and on 0x35, else -1.
inline vq::fake::Reply openReply(std::int32_t com, std::int32_t result = 0) {
    const bool opened = result == 0 || result == 0x35;
    return vq::fake::Reply{result}.set("frmHandle", opened ? com : -1);
}

// "Open USB Port" with the defaults finds a reader on com.
inline void scriptAutoOpen(std::int32_t com, const Info& info = {}) {
    vq::fake::script("AutoOpenComPort", openReply(com).set("port", com));
    scriptInfo(info);
}

inline void scriptOpen(std::int32_t com, std::int32_t result = 0) {
    vq::fake::script("OpenComPort", openReply(com, result));
}

} // namespace fake_reader
