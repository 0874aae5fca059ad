#include "result_text.h"

namespace vq::cli {

std::string_view resultCodeText(std::uint8_t code) {
    switch (code) {
    case 0x01:
        return "Return before Inventory finished";
    case 0x02:
        return "the Inventory-scan-time overflow";
    case 0x03:
        return "More Data";
    case 0x04:
        return "Reader module MCU is Full";
    case 0x05:
        return "Access Password Error";
    case 0x09:
        return "Destroy Password Error";
    case 0x0A:
        return "Destroy Password Error Cannot be Zero";
    case 0x0B:
        return "Tag Not Support the command";
    case 0x0C:
        return "Use the commmand,Access Password Cannot be Zero";
    case 0x0D:
        return "Tag is protected,cannot set it again";
    case 0x0E:
        return "Tag is unprotected,no need to reset it";
    case 0x10:
        return "There is some locked bytes,write fail";
    case 0x11:
        return "can not lock it";
    case 0x12:
        return "is locked,cannot lock it again";
    case 0x13:
        return "Parameter Save Fail,Can Use Before Power";
    case 0x14:
        return "Cannot adjust";
    case 0x15:
        return "Return before Inventory finished";
    case 0x16:
        return "Inventory-Scan-Time overflow";
    case 0x17:
        return "More Data";
    case 0x18:
        return "Reader module MCU is full";
    case 0x19:
        return "Not Support Command Or AccessPassword Cannot be Zero";
    case 0x30:
        return "Communication error";
    case 0x31:
        return "CRC checksummat error";
    case 0x32:
        return "Return data length error";
    case 0x33:
        return "Communication busy";
    case 0x34:
        return "Busy,command is being executed";
    case 0x35:
        return "ComPort Opened";
    case 0x36:
        return "ComPort Closed";
    case 0x37:
        return "Invalid Handle";
    case 0x38:
        return "Invalid Port";
    case 0xEE:
        return "Return command error";
    case 0xFA:
        return "Get Tag,Poor Communication,Inoperable";
    case 0xFB:
        return "No Tag Operable";
    case 0xFC:
        return "Tag Return ErrorCode";
    case 0xFD:
        return "Command length wrong";
    case 0xFE:
        return "Illegal command";
    case 0xFF:
        return "Parameter Error";
    default:
        return "";
    }
}

std::string_view tagErrorText(std::uint8_t code) {
    switch (code) {
    case 0x00:
        return "Other error";
    case 0x03:
        return "Memory out or pc not support";
    case 0x04:
        return "Memory Locked and unwritable";
    case 0x0B:
        return "No Power,memory write operation cannot be executed";
    case 0x0F:
        return "Not Special Error,tag not support special errorcode";
    default:
        return "";
    }
}

} // namespace vq::cli
