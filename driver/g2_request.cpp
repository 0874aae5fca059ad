#include "driver/g2_request.h"

namespace vq::drv {

std::optional<std::string> appendTarget(std::vector<std::uint8_t>& out, const G2Target& target) {
    if (target.epcLength > kMaxEpcLength) {
        return "EPC length " + std::to_string(target.epcLength) + " bytes exceeds " +
               std::to_string(kMaxEpcLength);
    }
    if (target.epcLength > 0 && target.epc == nullptr) {
        return std::string("no EPC bytes given");
    }
    if (target.maskFlag > 1) {
        return "mask flag " + std::to_string(target.maskFlag) + " is neither 0 nor 1";
    }
    if (target.maskFlag == 1 &&
        std::size_t{target.maskAdr} + target.maskLen > std::size_t{target.epcLength}) {
        return "mask bytes " + std::to_string(target.maskAdr) + ".." +
               std::to_string(int{target.maskAdr} + target.maskLen - 1) + " lie outside the " +
               std::to_string(target.epcLength) + "-byte EPC";
    }
    out.push_back(target.epcLength);
    if (target.epcLength > 0) {
        out.insert(out.end(), target.epc, target.epc + target.epcLength);
    }
    out.push_back(target.maskFlag);
    out.push_back(target.maskAdr);
    out.push_back(target.maskLen);
    return std::nullopt;
}

BuiltRequest buildG2Read(std::uint8_t bank, std::uint8_t wordPtr, std::uint8_t words,
                         const std::uint8_t* password, const G2Target& target) {
    if (words == 0 || words > kMaxReadWords) {
        return {{},
                "word count " + std::to_string(words) + " outside 1.." +
                    std::to_string(kMaxReadWords)};
    }
    if (password == nullptr) {
        return {{}, "no access password given"};
    }
    BuiltRequest r;
    r.data = {bank, wordPtr, words};
    r.data.insert(r.data.end(), password, password + 4);
    if (auto why = appendTarget(r.data, target)) {
        return {{}, *why};
    }
    return r;
}

} // namespace vq::drv
