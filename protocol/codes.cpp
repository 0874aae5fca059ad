#include "protocol/codes.h"

namespace vq::proto {

const char* commandName(std::uint8_t cmd) {
    switch (static_cast<Cmd>(cmd)) {
    case Cmd::GetInfo:
        return "GetInfo";
    case Cmd::SetAddress:
        return "SetAddress";
    case Cmd::SetPower:
        return "SetPower";
    case Cmd::SetFrequency:
        return "SetFrequency";
    case Cmd::SetBaud:
        return "SetBaud";
    case Cmd::SetScanTime:
        return "SetScanTime";
    case Cmd::Connect:
        return "Connect";
    case Cmd::G2Inventory:
        return "G2Inventory";
    case Cmd::G2Read:
        return "G2Read";
    case Cmd::G2Write:
        return "G2Write";
    case Cmd::G2WriteBlock:
        return "G2WriteBlock";
    case Cmd::G2Erase:
        return "G2Erase";
    case Cmd::G2Lock:
        return "G2Lock";
    case Cmd::G2Kill:
        return "G2Kill";
    case Cmd::G2WriteEpc:
        return "G2WriteEpc";
    case Cmd::G2ReadProtect:
        return "G2ReadProtect";
    case Cmd::G2ReadProtectAny:
        return "G2ReadProtectAny";
    case Cmd::G2ReadUnprotect:
        return "G2ReadUnprotect";
    case Cmd::G2CheckReadProtect:
        return "G2CheckReadProtect";
    case Cmd::G2SetEas:
        return "G2SetEas";
    case Cmd::G2CheckEas:
        return "G2CheckEas";
    case Cmd::G2LockUserBlock:
        return "G2LockUserBlock";
    case Cmd::B6InventoryOne:
        return "B6InventoryOne";
    case Cmd::B6InventoryCondition:
        return "B6InventoryCondition";
    case Cmd::B6Read:
        return "B6Read";
    case Cmd::B6Write:
        return "B6Write";
    case Cmd::B6LockByte:
        return "B6LockByte";
    case Cmd::B6CheckLock:
        return "B6CheckLock";
    }
    return nullptr;
}

const char* statusName(std::uint8_t s) {
    switch (s) {
    case status::Ok:
        return "done";
    case status::InventoryDone:
        return "inventory finished";
    case status::ScanTimeOverflow:
        return "scan time over";
    case status::MoreData:
        return "more frames follow";
    case status::ReaderFull:
        return "reader memory full";
    case status::AccessPasswordError:
        return "access password wrong";
    case status::KillPasswordError:
        return "kill password wrong";
    case status::KillPasswordZero:
        return "kill password zero";
    case status::TagNotSupported:
        return "tag does not support the command";
    case status::AccessPasswordZero:
        return "access password zero";
    case status::AlreadyProtected:
        return "already read-protected";
    case status::NotProtected:
        return "not read-protected";
    case status::LockedBytes:
        return "locked bytes";
    case status::CannotLock:
        return "cannot lock";
    case status::AlreadyLocked:
        return "already locked";
    case status::SaveFailed:
        return "not saved";
    case status::CannotAdjust:
        return "cannot adjust";
    case status::B6InventoryDone:
        return "6B inventory finished";
    case status::B6ScanTimeOverflow:
        return "6B scan time over";
    case status::B6MoreData:
        return "6B more data";
    case status::B6ReaderFull:
        return "6B reader memory full";
    case status::NotSupportedOrPasswordZero:
        return "not supported or password zero";
    case status::CommandError:
        return "reply command error";
    case status::PoorCommunication:
        return "poor communication";
    case status::NoTag:
        return "no tag";
    case status::TagError:
        return "tag error";
    case status::CommandLengthWrong:
        return "command length wrong";
    case status::IllegalCommand:
        return "unknown command";
    case status::ParameterError:
        return "parameter out of range";
    default:
        return nullptr;
    }
}

} // namespace vq::proto
