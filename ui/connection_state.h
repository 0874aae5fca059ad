#pragma once

#include "ui/buffer_sizes.h"

#include <array>
#include <cstdint>

namespace vq::ui {

// The main window's connection state, in declaration order. The window holds it privately: its
// handlers write it, everyone else reads it through TfrmUHFReaderdemomain::connection().
struct ConnectionState {
    bool fAppClosing = false;     // a close was asked for; a polling tick closes again after it
    std::uint8_t fReaderAddr = 0; // passed by reference first to every driver operation
    bool fComReady = false;       // a reader port is open and listed
    std::int32_t fTagError = -1;  // the tag's error code, -1 for none
    std::uint8_t fBaudIndex = 5;  // baud code used to open a port
    double fMinFreqMHz = 0;       // the reader's current range, worked out by the info query
    double fMaxFreqMHz = 0;
    std::int32_t fLastResult = 0;  // result of the last driver operation other than ports
    std::int32_t fOpenedPort = -1; // handle of the last open or re-open, -1 for none
    bool fInventoryBusy = false;   // busy flags of the five polling loops
    bool f6BQueryBusy = false;
    std::array<std::uint8_t, kTargetEpcBufferBytes>
        fTargetEPC{};                          // the EPC a C1G2 tag operation addresses
    std::array<std::uint8_t, 4> fAccessPwd{};  // access (or kill) password bytes
    std::array<std::uint8_t, 8> fTarget6BID{}; // the 6B tag a byte operation addresses
    bool fAlarmCheckBusy = false;
    bool fReadBusy = false;
    bool f6BReadWriteBusy = false;
    std::uint8_t fMaskAddr = 0; // EPC mask, read from "EPC Mask Enabled" before each operation
    std::uint8_t fMaskLen = 0;
    std::uint8_t fMaskEnabled = 0;
};

} // namespace vq::ui
