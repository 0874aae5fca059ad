// Operations this driver does not carry out yet (docs/ports.md lists them). Each answers
// "Illegal command" without touching the port or its arguments.
#include "driver/UHFReader_DLL_Head.h"
#include "driver/api_support.h"

using namespace vq::drv;

namespace {

std::int32_t notImplemented(const char* name) {
    setLastError(std::string(name) + " is not implemented by this driver yet");
    return vq::proto::status::IllegalCommand;
}

} // namespace

#define VQ_PENDING(name) return guarded([] { return notImplemented(#name); })

extern "C" {

int32_t WriteCard_G2(uint8_t*, uint8_t*, uint8_t, uint8_t, uint8_t, uint8_t*, uint8_t*, uint8_t,
                     uint8_t, uint8_t, int32_t, uint8_t, int32_t*, int32_t) {
    VQ_PENDING(WriteCard_G2);
}

int32_t WriteBlock_G2(uint8_t*, uint8_t*, uint8_t, uint8_t, uint8_t, uint8_t*, uint8_t*, uint8_t,
                      uint8_t, uint8_t, int32_t, uint8_t, int32_t*, int32_t) {
    VQ_PENDING(WriteBlock_G2);
}

int32_t EraseCard_G2(uint8_t*, uint8_t*, uint8_t, uint8_t, uint8_t, uint8_t*, uint8_t, uint8_t,
                     uint8_t, uint8_t, int32_t*, int32_t) {
    VQ_PENDING(EraseCard_G2);
}

int32_t SetCardProtect_G2(uint8_t*, uint8_t*, uint8_t, uint8_t, uint8_t*, uint8_t, uint8_t, uint8_t,
                          uint8_t, int32_t*, int32_t) {
    VQ_PENDING(SetCardProtect_G2);
}

int32_t DestroyCard_G2(uint8_t*, uint8_t*, uint8_t*, uint8_t, uint8_t, uint8_t, uint8_t, int32_t*,
                       int32_t) {
    VQ_PENDING(DestroyCard_G2);
}

int32_t WriteEPC_G2(uint8_t*, uint8_t*, uint8_t*, uint8_t, int32_t*, int32_t) {
    VQ_PENDING(WriteEPC_G2);
}

int32_t SetReadProtect_G2(uint8_t*, uint8_t*, uint8_t*, uint8_t, uint8_t, uint8_t, uint8_t,
                          int32_t*, int32_t) {
    VQ_PENDING(SetReadProtect_G2);
}

int32_t SetMultiReadProtect_G2(uint8_t*, uint8_t*, int32_t*, int32_t) {
    VQ_PENDING(SetMultiReadProtect_G2);
}

int32_t RemoveReadProtect_G2(uint8_t*, uint8_t*, int32_t*, int32_t) {
    VQ_PENDING(RemoveReadProtect_G2);
}

int32_t CheckReadProtected_G2(uint8_t*, uint8_t*, int32_t*, int32_t) {
    VQ_PENDING(CheckReadProtected_G2);
}

int32_t SetEASAlarm_G2(uint8_t*, uint8_t*, uint8_t*, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t,
                       int32_t*, int32_t) {
    VQ_PENDING(SetEASAlarm_G2);
}

int32_t CheckEASAlarm_G2(uint8_t*, int32_t*, int32_t) {
    VQ_PENDING(CheckEASAlarm_G2);
}

int32_t LockUserBlock_G2(uint8_t*, uint8_t*, uint8_t*, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t,
                         int32_t*, int32_t) {
    VQ_PENDING(LockUserBlock_G2);
}

int32_t Inventory_6B(uint8_t*, uint8_t*, int32_t) {
    VQ_PENDING(Inventory_6B);
}

int32_t inventory2_6B(uint8_t*, uint8_t, int32_t, uint8_t, uint8_t*, uint8_t*, int32_t*, int32_t) {
    VQ_PENDING(inventory2_6B);
}

int32_t ReadCard_6B(uint8_t*, uint8_t*, int32_t, uint8_t, uint8_t*, int32_t*, int32_t) {
    VQ_PENDING(ReadCard_6B);
}

int32_t WriteCard_6B(uint8_t*, uint8_t*, int32_t, uint8_t*, uint8_t, int32_t*, int32_t*, int32_t) {
    VQ_PENDING(WriteCard_6B);
}

int32_t LockByte_6B(uint8_t*, uint8_t*, int32_t, int32_t*, int32_t) {
    VQ_PENDING(LockByte_6B);
}

int32_t CheckLock_6B(uint8_t*, uint8_t*, int32_t, uint8_t*, int32_t*, int32_t) {
    VQ_PENDING(CheckLock_6B);
}

} // extern "C"
