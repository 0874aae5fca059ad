#include "api_calls.h"

#include "UHFReader_DLL_Head.h"

#include <array>

namespace vq::test {

namespace {

// Buffers large enough for every operation, with values every operation accepts.
struct Args {
    std::uint8_t adr = 0xFF;
    std::array<std::uint8_t, 62> epc{0x30, 0x08};
    std::array<std::uint8_t, 4> pwd{};
    std::array<std::uint8_t, 240> data{};
    std::array<std::uint8_t, 5001> list{};
    std::array<std::uint8_t, 8> id{0xE0, 0x04};
    std::array<std::uint8_t, 8> content{};
    std::uint8_t byte = 0;
    std::int32_t n1 = 0, n2 = 0;
};

// Hands out the pointer arguments of one call in order, the absent one as null.
class Pointers {
public:
    explicit Pointers(int absent) : absent_(absent) {}
    template <class T> T* operator()(T* p) { return next_++ == absent_ ? nullptr : p; }

private:
    int absent_;
    int next_ = 0;
};

template <class F> ApiCall op(const char* name, int pointerArgs, F f) {
    return {name, pointerArgs, [f](std::int32_t h, int absent, std::int32_t& err) {
                Args a;
                Pointers p(absent);
                return f(a, p, err, h);
            }};
}

} // namespace

const std::vector<ApiCall>& readerOperations() {
    using A = Args;
    using P = Pointers;
    using E = std::int32_t;
    static const std::vector<ApiCall> calls = {
        op("GetReaderInformation", 8,
           [](A& a, P& p, E&, E h) {
               return GetReaderInformation(p(&a.adr), p(a.data.data()), p(&a.byte), p(&a.byte),
                                           p(&a.byte), p(&a.byte), p(&a.byte), p(&a.byte), h);
           }),
        op("WriteComAdr", 2,
           [](A& a, P& p, E&, E h) { return WriteComAdr(p(&a.adr), p(&a.byte), h); }),
        op("SetPowerDbm", 1, [](A& a, P& p, E&, E h) { return SetPowerDbm(p(&a.adr), 13, h); }),
        op("Writedfre", 3,
           [](A& a, P& p, E&, E h) {
               a.data[0] = 0x3E;
               return Writedfre(p(&a.adr), p(&a.data[0]), p(&a.byte), h);
           }),
        op("Writebaud", 2,
           [](A& a, P& p, E&, E h) {
               a.byte = 5;
               return Writebaud(p(&a.adr), p(&a.byte), h);
           }),
        op("WriteScanTime", 2,
           [](A& a, P& p, E&, E h) {
               a.byte = 10;
               return WriteScanTime(p(&a.adr), p(&a.byte), h);
           }),
        op("Inventory_G2", 4,
           [](A& a, P& p, E&, E h) {
               return Inventory_G2(p(&a.adr), p(a.list.data()), p(&a.n1), p(&a.n2), h);
           }),
        op("ReadCard_G2", 5,
           [](A& a, P& p, E& err, E h) {
               return ReadCard_G2(p(&a.adr), p(a.epc.data()), 2, 0, 6, p(a.pwd.data()), 0, 0, 0,
                                  p(a.data.data()), 12, p(&err), h);
           }),
        op("WriteCard_G2", 5,
           [](A& a, P& p, E& err, E h) {
               return WriteCard_G2(p(&a.adr), p(a.epc.data()), 3, 0, 4, p(a.data.data()),
                                   p(a.pwd.data()), 0, 0, 0, 0, 12, p(&err), h);
           }),
        op("WriteBlock_G2", 5,
           [](A& a, P& p, E& err, E h) {
               return WriteBlock_G2(p(&a.adr), p(a.epc.data()), 3, 0, 4, p(a.data.data()),
                                    p(a.pwd.data()), 0, 0, 0, 0, 12, p(&err), h);
           }),
        op("EraseCard_G2", 4,
           [](A& a, P& p, E& err, E h) {
               return EraseCard_G2(p(&a.adr), p(a.epc.data()), 3, 0, 2, p(a.pwd.data()), 0, 0, 0,
                                   12, p(&err), h);
           }),
        op("SetCardProtect_G2", 4,
           [](A& a, P& p, E& err, E h) {
               return SetCardProtect_G2(p(&a.adr), p(a.epc.data()), 4, 0, p(a.pwd.data()), 0, 0, 0,
                                        12, p(&err), h);
           }),
        op("DestroyCard_G2", 4,
           [](A& a, P& p, E& err, E h) {
               return DestroyCard_G2(p(&a.adr), p(a.epc.data()), p(a.pwd.data()), 0, 0, 0, 12,
                                     p(&err), h);
           }),
        op("WriteEPC_G2", 4,
           [](A& a, P& p, E& err, E h) {
               return WriteEPC_G2(p(&a.adr), p(a.pwd.data()), p(a.epc.data()), 12, p(&err), h);
           }),
        op("SetReadProtect_G2", 4,
           [](A& a, P& p, E& err, E h) {
               a.pwd[3] = 1;
               return SetReadProtect_G2(p(&a.adr), p(a.epc.data()), p(a.pwd.data()), 0, 0, 0, 12,
                                        p(&err), h);
           }),
        op("SetMultiReadProtect_G2", 3,
           [](A& a, P& p, E& err, E h) {
               a.pwd[3] = 1;
               return SetMultiReadProtect_G2(p(&a.adr), p(a.pwd.data()), p(&err), h);
           }),
        op("RemoveReadProtect_G2", 3,
           [](A& a, P& p, E& err, E h) {
               a.pwd[3] = 1;
               return RemoveReadProtect_G2(p(&a.adr), p(a.pwd.data()), p(&err), h);
           }),
        op("CheckReadProtected_G2", 3,
           [](A& a, P& p, E& err, E h) {
               return CheckReadProtected_G2(p(&a.adr), p(&a.byte), p(&err), h);
           }),
        op("SetEASAlarm_G2", 4,
           [](A& a, P& p, E& err, E h) {
               a.pwd[3] = 1;
               return SetEASAlarm_G2(p(&a.adr), p(a.epc.data()), p(a.pwd.data()), 0, 0, 0, 1, 12,
                                     p(&err), h);
           }),
        op("CheckEASAlarm_G2", 2,
           [](A& a, P& p, E& err, E h) { return CheckEASAlarm_G2(p(&a.adr), p(&err), h); }),
        op("LockUserBlock_G2", 4,
           [](A& a, P& p, E& err, E h) {
               return LockUserBlock_G2(p(&a.adr), p(a.epc.data()), p(a.pwd.data()), 0, 0, 0, 0, 12,
                                       p(&err), h);
           }),
        op("Inventory_6B", 2,
           [](A& a, P& p, E&, E h) { return Inventory_6B(p(&a.adr), p(a.id.data()), h); }),
        op("inventory2_6B", 4,
           [](A& a, P& p, E&, E h) {
               return inventory2_6B(p(&a.adr), 0, 8, 0x80, p(a.content.data()), p(a.list.data()),
                                    p(&a.n1), h);
           }),
        op("ReadCard_6B", 4,
           [](A& a, P& p, E& err, E h) {
               return ReadCard_6B(p(&a.adr), p(a.id.data()), 8, 4, p(a.data.data()), p(&err), h);
           }),
        op("WriteCard_6B", 5,
           [](A& a, P& p, E& err, E h) {
               return WriteCard_6B(p(&a.adr), p(a.id.data()), 8, p(a.data.data()), 4, p(&a.n1),
                                   p(&err), h);
           }),
        op("LockByte_6B", 3,
           [](A& a, P& p, E& err, E h) {
               return LockByte_6B(p(&a.adr), p(a.id.data()), 20, p(&err), h);
           }),
        op("CheckLock_6B", 4,
           [](A& a, P& p, E& err, E h) {
               return CheckLock_6B(p(&a.adr), p(a.id.data()), 20, p(&a.byte), p(&err), h);
           }),
    };
    return calls;
}

} // namespace vq::test
