#pragma once

#include "tag_access/read_checks.h"
#include "widgets/page.h"

#include <array>
#include <cstdint>

namespace vq::ui {

// The main window's state of the operations in progress: what every driver call reads and
// rewrites (widgets::ReaderCall: the reader address, the last result, the tag's error), the tag
// an operation addresses, and the busy flags of the polling loops. Which port is open lives in
// vq::ports::Connection. The window holds both privately: its handlers write them, everyone else
// reads them through TfrmUHFReaderdemomain::operation() and connection().
struct OperationState : widgets::ReaderCall {
    bool fAppClosing = false; // a close was asked for; a polling tick closes again after it
    std::array<std::uint8_t, tag_access::kTargetEpcMaxBytes>
        fTargetEPC{};                         // the EPC a C1G2 tag operation addresses
    std::array<std::uint8_t, 4> fAccessPwd{}; // access (or kill) password bytes
    bool fAlarmCheckBusy = false;             // busy flags of the shell's polling loops
    bool fReadBusy = false;
    std::uint8_t fMaskAddr = 0; // EPC mask, read from "EPC Mask Enabled" before each operation
    std::uint8_t fMaskLen = 0;
    std::uint8_t fMaskEnabled = 0;
};

} // namespace vq::ui
