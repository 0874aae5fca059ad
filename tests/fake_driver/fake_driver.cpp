#include "tests/fake_driver/fake_driver.h"

#include "driver/UHFReader_DLL_Head.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace vq::fake {

namespace {

struct State {
    std::vector<Call> calls;
    std::map<std::string, std::deque<Reply>, std::less<>> queues;
    std::map<std::string, std::int32_t, std::less<>> defaults;
    std::int32_t defaultResult = 0;
    std::int32_t reconnections = 0;
};

State& state() {
    static State s;
    return s;
}

Reply takeReply(std::string_view function) {
    State& s = state();
    if (auto it = s.queues.find(function); it != s.queues.end() && !it->second.empty()) {
        Reply r = std::move(it->second.front());
        it->second.pop_front();
        return r;
    }
    Reply r;
    auto d = s.defaults.find(function);
    r.result = d != s.defaults.end() ? d->second : s.defaultResult;
    return r;
}

// Records one call of a fake function and answers it from the script.
class FakeCall {
public:
    explicit FakeCall(const char* function) : reply_(takeReply(function)) {
        call_.function = function;
    }

    FakeCall& in(const char* name, std::int64_t value) {
        call_.args.push_back(Arg{name, value, {}, false});
        return *this;
    }
    template <typename T> FakeCall& ref(const char* name, const T* p) {
        call_.args.push_back(Arg{name, p ? static_cast<std::int64_t>(*p) : 0, {}, p == nullptr});
        return *this;
    }
    FakeCall& inBuf(const char* name, const std::uint8_t* p, std::size_t n) {
        Arg a{name, 0, {}, p == nullptr};
        if (p)
            a.bytes.assign(p, p + n);
        call_.args.push_back(std::move(a));
        return *this;
    }
    FakeCall& outBuf(const char* name, const std::uint8_t* p) {
        call_.args.push_back(Arg{name, 0, {}, p == nullptr});
        return *this;
    }

    // Logs the call and runs the reply's action; outputs are written afterwards.
    std::int32_t answer() {
        state().calls.push_back(call_);
        if (reply_.during)
            reply_.during();
        return reply_.result;
    }

    template <typename T> void out(const char* name, T* p) {
        if (auto it = reply_.values.find(name); p && it != reply_.values.end())
            *p = static_cast<T>(it->second);
    }
    void outBuf(const char* name, std::uint8_t* p, std::size_t capacity) {
        // Not memcpy: an empty scripted buffer has a null data pointer, which memcpy must not get.
        if (auto it = reply_.buffers.find(name); p && it != reply_.buffers.end())
            std::copy_n(it->second.begin(), std::min(capacity, it->second.size()), p);
    }

private:
    Call call_;
    Reply reply_;
};

} // namespace

const Arg& Call::at(std::string_view name) const {
    for (const auto& a : args)
        if (a.name == name)
            return a;
    throw std::out_of_range(function + " has no argument " + std::string(name));
}
std::int64_t Call::arg(std::string_view name) const {
    return at(name).value;
}
const Bytes& Call::bytes(std::string_view name) const {
    return at(name).bytes;
}

Reply& Reply::set(std::string name, std::int64_t value) {
    values[std::move(name)] = value;
    return *this;
}
Reply& Reply::fill(std::string name, Bytes bytes) {
    buffers[std::move(name)] = std::move(bytes);
    return *this;
}
Reply& Reply::whileRunning(std::function<void()> action) {
    during = std::move(action);
    return *this;
}

void reset() {
    state() = State{};
}

void setReconnections(std::int32_t count) {
    state().reconnections = count;
}

std::int32_t reconnections() {
    return state().reconnections;
}

void script(std::string_view function, Reply reply) {
    auto& queues = state().queues;
    auto it = queues.find(function);
    if (it == queues.end())
        it = queues.emplace(std::string(function), std::deque<Reply>{}).first;
    it->second.push_back(std::move(reply));
}
void script(std::string_view function, std::int32_t result) {
    script(function, Reply{result});
}

void setDefaultResult(std::int32_t result) {
    state().defaultResult = result;
}
void setDefaultResult(std::string_view function, std::int32_t result) {
    state().defaults[std::string(function)] = result;
}

std::size_t pending(std::string_view function) {
    const auto& queues = state().queues;
    auto it = queues.find(function);
    return it == queues.end() ? 0 : it->second.size();
}

const std::vector<Call>& calls() {
    return state().calls;
}
std::vector<Call> calls(std::string_view function) {
    std::vector<Call> selected;
    for (const auto& c : state().calls)
        if (c.function == function)
            selected.push_back(c);
    return selected;
}

std::vector<std::string> callNames() {
    std::vector<std::string> names;
    for (const auto& c : state().calls)
        names.push_back(c.function);
    return names;
}

} // namespace vq::fake

using vq::fake::FakeCall;

namespace {
constexpr std::size_t kListSize = 5001;
constexpr std::size_t kPasswordSize = 4;
constexpr std::size_t k6BIdSize = 8;
} // namespace

extern "C" {

int32_t OpenComPort(int32_t port, uint8_t* comAdr, uint8_t baud, int32_t* frmHandle) {
    FakeCall f("OpenComPort");
    f.in("port", port).ref("comAdr", comAdr).in("baud", baud).ref("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("frmHandle", frmHandle);
    return r;
}

int32_t AutoOpenComPort(int32_t* port, uint8_t* comAdr, uint8_t baud, int32_t* frmHandle) {
    FakeCall f("AutoOpenComPort");
    f.ref("port", port).ref("comAdr", comAdr).in("baud", baud).ref("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("port", port);
    f.out("comAdr", comAdr);
    f.out("frmHandle", frmHandle);
    return r;
}

int32_t CloseSpecComPort(int32_t port) {
    FakeCall f("CloseSpecComPort");
    f.in("port", port);
    return f.answer();
}

int32_t GetReaderInformation(uint8_t* comAdr, uint8_t* versionInfo, uint8_t* readerType,
                             uint8_t* trType, uint8_t* dmaxfre, uint8_t* dminfre, uint8_t* powerdBm,
                             uint8_t* scanTime, int32_t frmHandle) {
    FakeCall f("GetReaderInformation");
    f.ref("comAdr", comAdr).outBuf("versionInfo", versionInfo).ref("readerType", readerType);
    f.ref("trType", trType).ref("dmaxfre", dmaxfre).ref("dminfre", dminfre);
    f.ref("powerdBm", powerdBm).ref("scanTime", scanTime).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.outBuf("versionInfo", versionInfo, 2);
    f.out("readerType", readerType);
    f.out("trType", trType);
    f.out("dmaxfre", dmaxfre);
    f.out("dminfre", dminfre);
    f.out("powerdBm", powerdBm);
    f.out("scanTime", scanTime);
    return r;
}

int32_t WriteComAdr(uint8_t* comAdr, uint8_t* newAdr, int32_t frmHandle) {
    FakeCall f("WriteComAdr");
    f.ref("comAdr", comAdr).ref("newAdr", newAdr).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    return r;
}

int32_t SetPowerDbm(uint8_t* comAdr, uint8_t powerDbm, int32_t frmHandle) {
    FakeCall f("SetPowerDbm");
    f.ref("comAdr", comAdr).in("powerDbm", powerDbm).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    return r;
}

int32_t Writedfre(uint8_t* comAdr, uint8_t* dmaxfre, uint8_t* dminfre, int32_t frmHandle) {
    FakeCall f("Writedfre");
    f.ref("comAdr", comAdr).ref("dmaxfre", dmaxfre).ref("dminfre", dminfre);
    f.in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    return r;
}

int32_t Writebaud(uint8_t* comAdr, uint8_t* baud, int32_t frmHandle) {
    FakeCall f("Writebaud");
    f.ref("comAdr", comAdr).ref("baud", baud).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    return r;
}

int32_t WriteScanTime(uint8_t* comAdr, uint8_t* scanTime, int32_t frmHandle) {
    FakeCall f("WriteScanTime");
    f.ref("comAdr", comAdr).ref("scanTime", scanTime).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    return r;
}

int32_t Inventory_G2(uint8_t* comAdr, uint8_t* epcList, int32_t* totalLen, int32_t* cardNum,
                     int32_t frmHandle) {
    FakeCall f("Inventory_G2");
    f.ref("comAdr", comAdr).outBuf("epcList", epcList).ref("totalLen", totalLen);
    f.ref("cardNum", cardNum).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.outBuf("epcList", epcList, kListSize);
    f.out("totalLen", totalLen);
    f.out("cardNum", cardNum);
    return r;
}

int32_t ReadCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr, uint8_t num,
                    uint8_t* password, uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                    uint8_t* data, uint8_t epcLength, int32_t* errorCode, int32_t frmHandle) {
    FakeCall f("ReadCard_G2");
    f.ref("comAdr", comAdr).inBuf("epc", epc, epcLength).in("mem", mem).in("wordPtr", wordPtr);
    f.in("num", num).inBuf("password", password, kPasswordSize).in("maskAdr", maskAdr);
    f.in("maskLen", maskLen).in("maskFlag", maskFlag).outBuf("data", data);
    f.in("epcLength", epcLength).ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.outBuf("data", data, 2u * std::min<std::size_t>(num, 120));
    f.out("errorCode", errorCode);
    return r;
}

namespace {
int32_t writeWords(const char* function, uint8_t* comAdr, uint8_t* epc, uint8_t mem,
                   uint8_t wordPtr, uint8_t writeDataLen, uint8_t* writeData, uint8_t* password,
                   uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag, int32_t reserved,
                   uint8_t epcLength, int32_t* errorCode, int32_t frmHandle) {
    FakeCall f(function);
    f.ref("comAdr", comAdr).inBuf("epc", epc, epcLength).in("mem", mem).in("wordPtr", wordPtr);
    f.in("writeDataLen", writeDataLen).inBuf("writeData", writeData, writeDataLen);
    f.inBuf("password", password, kPasswordSize).in("maskAdr", maskAdr).in("maskLen", maskLen);
    f.in("maskFlag", maskFlag).in("reserved", reserved).in("epcLength", epcLength);
    f.ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}
} // namespace

int32_t WriteCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                     uint8_t writeDataLen, uint8_t* writeData, uint8_t* password, uint8_t maskAdr,
                     uint8_t maskLen, uint8_t maskFlag, int32_t reserved, uint8_t epcLength,
                     int32_t* errorCode, int32_t frmHandle) {
    return writeWords("WriteCard_G2", comAdr, epc, mem, wordPtr, writeDataLen, writeData, password,
                      maskAdr, maskLen, maskFlag, reserved, epcLength, errorCode, frmHandle);
}

int32_t WriteBlock_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr,
                      uint8_t writeDataLen, uint8_t* writeData, uint8_t* password, uint8_t maskAdr,
                      uint8_t maskLen, uint8_t maskFlag, int32_t reserved, uint8_t epcLength,
                      int32_t* errorCode, int32_t frmHandle) {
    return writeWords("WriteBlock_G2", comAdr, epc, mem, wordPtr, writeDataLen, writeData, password,
                      maskAdr, maskLen, maskFlag, reserved, epcLength, errorCode, frmHandle);
}

int32_t EraseCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t mem, uint8_t wordPtr, uint8_t num,
                     uint8_t* password, uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                     uint8_t epcLength, int32_t* errorCode, int32_t frmHandle) {
    FakeCall f("EraseCard_G2");
    f.ref("comAdr", comAdr).inBuf("epc", epc, epcLength).in("mem", mem).in("wordPtr", wordPtr);
    f.in("num", num).inBuf("password", password, kPasswordSize).in("maskAdr", maskAdr);
    f.in("maskLen", maskLen).in("maskFlag", maskFlag).in("epcLength", epcLength);
    f.ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}

int32_t SetCardProtect_G2(uint8_t* comAdr, uint8_t* epc, uint8_t area, uint8_t level,
                          uint8_t* password, uint8_t maskAdr, uint8_t maskLen, uint8_t maskFlag,
                          uint8_t epcLength, int32_t* errorCode, int32_t frmHandle) {
    FakeCall f("SetCardProtect_G2");
    f.ref("comAdr", comAdr).inBuf("epc", epc, epcLength).in("area", area).in("level", level);
    f.inBuf("password", password, kPasswordSize).in("maskAdr", maskAdr).in("maskLen", maskLen);
    f.in("maskFlag", maskFlag).in("epcLength", epcLength).ref("errorCode", errorCode);
    f.in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}

int32_t DestroyCard_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* killPwd, uint8_t maskAdr,
                       uint8_t maskLen, uint8_t maskFlag, uint8_t epcLength, int32_t* errorCode,
                       int32_t frmHandle) {
    FakeCall f("DestroyCard_G2");
    f.ref("comAdr", comAdr).inBuf("epc", epc, epcLength);
    f.inBuf("killPwd", killPwd, kPasswordSize).in("maskAdr", maskAdr).in("maskLen", maskLen);
    f.in("maskFlag", maskFlag).in("epcLength", epcLength).ref("errorCode", errorCode);
    f.in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}

int32_t WriteEPC_G2(uint8_t* comAdr, uint8_t* password, uint8_t* writeEpc, uint8_t writeEpcLen,
                    int32_t* errorCode, int32_t frmHandle) {
    FakeCall f("WriteEPC_G2");
    f.ref("comAdr", comAdr).inBuf("password", password, kPasswordSize);
    f.inBuf("writeEpc", writeEpc, writeEpcLen).in("writeEpcLen", writeEpcLen);
    f.ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}

int32_t SetReadProtect_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password, uint8_t maskAdr,
                          uint8_t maskLen, uint8_t maskFlag, uint8_t epcLength, int32_t* errorCode,
                          int32_t frmHandle) {
    FakeCall f("SetReadProtect_G2");
    f.ref("comAdr", comAdr).inBuf("epc", epc, epcLength);
    f.inBuf("password", password, kPasswordSize).in("maskAdr", maskAdr).in("maskLen", maskLen);
    f.in("maskFlag", maskFlag).in("epcLength", epcLength).ref("errorCode", errorCode);
    f.in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}

namespace {
int32_t passwordOnly(const char* function, uint8_t* comAdr, uint8_t* password, int32_t* errorCode,
                     int32_t frmHandle) {
    FakeCall f(function);
    f.ref("comAdr", comAdr).inBuf("password", password, kPasswordSize);
    f.ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}
} // namespace

int32_t SetMultiReadProtect_G2(uint8_t* comAdr, uint8_t* password, int32_t* errorCode,
                               int32_t frmHandle) {
    return passwordOnly("SetMultiReadProtect_G2", comAdr, password, errorCode, frmHandle);
}

int32_t RemoveReadProtect_G2(uint8_t* comAdr, uint8_t* password, int32_t* errorCode,
                             int32_t frmHandle) {
    return passwordOnly("RemoveReadProtect_G2", comAdr, password, errorCode, frmHandle);
}

int32_t CheckReadProtected_G2(uint8_t* comAdr, uint8_t* readPro, int32_t* errorCode,
                              int32_t frmHandle) {
    FakeCall f("CheckReadProtected_G2");
    f.ref("comAdr", comAdr).ref("readPro", readPro).ref("errorCode", errorCode);
    f.in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("readPro", readPro);
    f.out("errorCode", errorCode);
    return r;
}

int32_t SetEASAlarm_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password, uint8_t maskAdr,
                       uint8_t maskLen, uint8_t maskFlag, uint8_t eas, uint8_t epcLength,
                       int32_t* errorCode, int32_t frmHandle) {
    FakeCall f("SetEASAlarm_G2");
    f.ref("comAdr", comAdr).inBuf("epc", epc, epcLength);
    f.inBuf("password", password, kPasswordSize).in("maskAdr", maskAdr).in("maskLen", maskLen);
    f.in("maskFlag", maskFlag).in("eas", eas).in("epcLength", epcLength);
    f.ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}

int32_t CheckEASAlarm_G2(uint8_t* comAdr, int32_t* errorCode, int32_t frmHandle) {
    FakeCall f("CheckEASAlarm_G2");
    f.ref("comAdr", comAdr).ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}

int32_t LockUserBlock_G2(uint8_t* comAdr, uint8_t* epc, uint8_t* password, uint8_t maskAdr,
                         uint8_t maskLen, uint8_t maskFlag, uint8_t blockWordAdr, uint8_t epcLength,
                         int32_t* errorCode, int32_t frmHandle) {
    FakeCall f("LockUserBlock_G2");
    f.ref("comAdr", comAdr).inBuf("epc", epc, epcLength);
    f.inBuf("password", password, kPasswordSize).in("maskAdr", maskAdr).in("maskLen", maskLen);
    f.in("maskFlag", maskFlag).in("blockWordAdr", blockWordAdr).in("epcLength", epcLength);
    f.ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}

int32_t Inventory_6B(uint8_t* comAdr, uint8_t* id, int32_t frmHandle) {
    FakeCall f("Inventory_6B");
    f.ref("comAdr", comAdr).outBuf("id", id).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.outBuf("id", id, k6BIdSize);
    return r;
}

int32_t inventory2_6B(uint8_t* comAdr, uint8_t condition, int32_t startAddress, uint8_t mask,
                      uint8_t* conditionContent, uint8_t* idList, int32_t* cardNum,
                      int32_t frmHandle) {
    FakeCall f("inventory2_6B");
    f.ref("comAdr", comAdr).in("condition", condition).in("startAddress", startAddress);
    f.in("mask", mask).inBuf("conditionContent", conditionContent, 8);
    f.outBuf("idList", idList).ref("cardNum", cardNum).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.outBuf("idList", idList, kListSize);
    f.out("cardNum", cardNum);
    return r;
}

int32_t ReadCard_6B(uint8_t* comAdr, uint8_t* id, int32_t startAddress, uint8_t num, uint8_t* data,
                    int32_t* errorCode, int32_t frmHandle) {
    FakeCall f("ReadCard_6B");
    f.ref("comAdr", comAdr).inBuf("id", id, k6BIdSize).in("startAddress", startAddress);
    f.in("num", num).outBuf("data", data).ref("errorCode", errorCode);
    f.in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.outBuf("data", data, std::min<std::size_t>(num, 32));
    f.out("errorCode", errorCode);
    return r;
}

int32_t WriteCard_6B(uint8_t* comAdr, uint8_t* id, int32_t startAddress, uint8_t* writeData,
                     uint8_t writeDataLen, int32_t* writtenNum, int32_t* errorCode,
                     int32_t frmHandle) {
    FakeCall f("WriteCard_6B");
    f.ref("comAdr", comAdr).inBuf("id", id, k6BIdSize).in("startAddress", startAddress);
    f.inBuf("writeData", writeData, writeDataLen).in("writeDataLen", writeDataLen);
    f.ref("writtenNum", writtenNum).ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("writtenNum", writtenNum);
    f.out("errorCode", errorCode);
    return r;
}

int32_t LockByte_6B(uint8_t* comAdr, uint8_t* id, int32_t address, int32_t* errorCode,
                    int32_t frmHandle) {
    FakeCall f("LockByte_6B");
    f.ref("comAdr", comAdr).inBuf("id", id, k6BIdSize).in("address", address);
    f.ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("errorCode", errorCode);
    return r;
}

int32_t CheckLock_6B(uint8_t* comAdr, uint8_t* id, int32_t address, uint8_t* lockState,
                     int32_t* errorCode, int32_t frmHandle) {
    FakeCall f("CheckLock_6B");
    f.ref("comAdr", comAdr).inBuf("id", id, k6BIdSize).in("address", address);
    f.ref("lockState", lockState).ref("errorCode", errorCode).in("frmHandle", frmHandle);
    const int32_t r = f.answer();
    f.out("comAdr", comAdr);
    f.out("lockState", lockState);
    f.out("errorCode", errorCode);
    return r;
}

// The extension the window asks after every tick; not logged, so that call records stay those of
// the reader operations.
int32_t VqUhf_Reconnections(int32_t) {
    return vq::fake::reconnections();
}

} // extern "C"
