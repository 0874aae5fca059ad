// The Gen2 tag commands of vq-uhf beside inventory and read.
#include "command_support.h"
#include "commands.h"
#include "json_output.h"

#include "UHFReader_DLL_Head.h"
#include "protocol/hex.h"
#include "protocol/messages.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace vq::cli {

namespace {

// The bound check makes a bank code past the end of kBankNames come out as "?" instead of reading
// beyond the table.
std::string bankName(std::uint8_t bank) {
    return bank < std::size(kBankNames) ? kBankNames[bank] : "?";
}

// {"bank":"user","address":0,"words":2}: the words a write or an erase changed.
std::string memoryJson(std::uint8_t bank, std::uint8_t address, std::size_t words) {
    return JsonObject()
        .text("bank", bankName(bank))
        .number("address", address)
        .number("words", words)
        .str();
}

} // namespace

// The result line and its JSON are built before the tag is touched. tagCommand gets them with a
// callback that makes the one driver call on the port it is handed and returns the driver's result
// code. The other commands below that go through tagCommand have the same shape.
int runWrite(const Options& o) {
    // o.data counts bytes and a Gen2 word is two of them: 8 bytes give "wrote 4 words", 2 bytes
    // "wrote 1 word".
    const std::size_t words = o.data.size() / 2;
    return tagCommand(o, "writing tag memory (" + bankName(o.bank) + " bank)",
                      {"wrote " + std::to_string(words) + (words == 1 ? " word" : " words"),
                       memoryJson(o.bank, o.wordAddress, words)},
                      [&](OpenPort& port, std::int32_t& tagError) {
                          // Local copies give the driver writable buffers while o stays const, and
                          // they live until the call has returned.
                          TargetArgs target(o.target);
                          Password password = o.password;
                          std::vector<std::uint8_t> data = o.data;
                          const auto write = o.block ? WriteBlock_G2 : WriteCard_G2;
                          // The length goes to the driver in bytes, not words, and through an
                          // 8-bit cast, so o.data must not exceed 255 bytes: a longer one would
                          // wrap to a smaller count.
                          return write(port.address(), target.epc(), o.bank, o.wordAddress,
                                       static_cast<std::uint8_t>(data.size()), data.data(),
                                       password.data(), target.maskAdr(), target.maskLen(),
                                       target.maskFlag(), 0, target.length(), &tagError,
                                       port.handle());
                      });
}

// Unlike runWrite, which passes a byte count, the length here is o.words itself: 3 words are
// passed as 3.
int runErase(const Options& o) {
    return tagCommand(o, "erasing tag memory (" + bankName(o.bank) + " bank)",
                      {"erased " + std::to_string(o.words) + (o.words == 1 ? " word" : " words"),
                       memoryJson(o.bank, o.wordAddress, o.words)},
                      [&](OpenPort& port, std::int32_t& tagError) {
                          TargetArgs target(o.target);
                          Password password = o.password;
                          return EraseCard_G2(port.address(), target.epc(), o.bank, o.wordAddress,
                                              o.words, password.data(), target.maskAdr(),
                                              target.maskLen(), target.maskFlag(), target.length(),
                                              &tagError, port.handle());
                      });
}

// o.area and o.level serve twice, as indexes into the name tables and as the codes handed to the
// driver. The order of the tables therefore has to follow the driver's codes, and both values must
// lie inside the tables before they get here.
int runLock(const Options& o) {
    return tagCommand(o, "setting the lock",
                      {std::string(kLockAreaNames[o.area]) + " " + kLockLevelNames[o.level],
                       JsonObject()
                           .text("area", kLockAreaNames[o.area])
                           .text("level", kLockLevelNames[o.level])
                           .str()},
                      [&](OpenPort& port, std::int32_t& tagError) {
                          TargetArgs target(o.target);
                          Password password = o.password;
                          return SetCardProtect_G2(port.address(), target.epc(), o.area, o.level,
                                                   password.data(), target.maskAdr(),
                                                   target.maskLen(), target.maskFlag(),
                                                   target.length(), &tagError, port.handle());
                      });
}

// The password passed to the driver is o.killPassword; the access password in o.password plays no
// part in this call.
int runKill(const Options& o) {
    return tagCommand(o, "killing the tag", {"killed", JsonObject().flag("killed", true).str()},
                      [&](OpenPort& port, std::int32_t& tagError) {
                          TargetArgs target(o.target);
                          Password killPassword = o.killPassword;
                          return DestroyCard_G2(port.address(), target.epc(), killPassword.data(),
                                                target.maskAdr(), target.maskLen(),
                                                target.maskFlag(), target.length(), &tagError,
                                                port.handle());
                      });
}

namespace {

// The EPCs of the tags that answer one inventory round, each once, in the order of the answer;
// the result when the round failed.
struct FieldEpcs {
    // Ask ok() rather than comparing this with 0: which codes come with records is for
    // proto::inventoryResultCarriesRecords to say.
    std::int32_t result = 0;
    std::vector<std::string> epcs;
    bool ok() const { return proto::inventoryResultCarriesRecords(result); }
};

FieldEpcs tagsInTheField(OpenPort& port) {
    // The driver is given the address of the buffer but not its size, so the buffer has to have
    // room for the largest answer from the start.
    std::vector<std::uint8_t> list(proto::kInventoryListSize);
    std::int32_t total = 0, count = 0;
    FieldEpcs field;
    field.result = Inventory_G2(port.address(), list.data(), &total, &count, port.handle());
    if (field.ok()) {
        for (auto& record : proto::inventoryRecords(field.result, list, total, count)) {
            // A repeated EPC keeps its first place, so A, B, A becomes A, B. The hex is moved out
            // of the record after the search has used it.
            if (std::ranges::find(field.epcs, record.epcHex) == field.epcs.end()) {
                field.epcs.push_back(std::move(record.epcHex));
            }
        }
    }
    return field;
}

// The EPC the write replaced: the one tag that answered before it, or, when several did (with
// --any), the one whose EPC is gone afterwards.
std::optional<std::string> replacedEpc(OpenPort& port, const std::vector<std::string>& before) {
    if (before.size() == 1) {
        return before.front();
    }
    // This also runs when before is empty; the loop then has nothing to compare and the result is
    // nullopt.
    const FieldEpcs after = tagsInTheField(port);
    std::vector<std::string> gone;
    for (const std::string& epc : before) {
        // A failed second inventory can leave after.epcs empty. Without the ok() test each earlier
        // EPC would then look gone.
        if (after.ok() && std::ranges::find(after.epcs, epc) == after.epcs.end()) {
            gone.push_back(epc);
        }
    }
    // Exactly one missing EPC is an answer: {A, B, C} before and {A, C, N} after gives B. With
    // none missing, or with two because another tag also dropped out of the round, the replaced
    // one cannot be told.
    if (gone.size() == 1) {
        return gone.front();
    }
    return std::nullopt;
}

std::string replacedEpcText(const std::optional<std::string>& epc, std::size_t answered) {
    if (epc) {
        return *epc;
    }
    return answered == 0 ? "unknown: no tag answered the inventory before the write"
                         : "one of the " + std::to_string(answered) + " tags that answered";
}

} // namespace

namespace {

// TID in the Gen2 numbering of memory banks: 0 reserved, 1 EPC, 2 TID, 3 user.
constexpr std::uint8_t kTidBank = 2;

// One tag's TID, read whole: 6 words (the 96 bits of a serialised TID of class E2), or 4 for a
// tag whose TID bank ends sooner (it answers the longer read with a tag error).
struct TidRead {
    std::int32_t result = 0;
    std::int32_t tagError = -1;
    std::string tid;
};

TidRead readTid(OpenPort& port, const proto::G2Target& target, const Password& password) {
    TidRead read;
    // The longer read comes first because a success ends the loop: starting with 4 would cut a
    // 6-word TID short.
    for (const std::uint8_t words : {6, 4}) {
        // Target arguments, password copy and tag error are made anew for each attempt, so that
        // nothing the first call wrote is carried into the second.
        TargetArgs args(target);
        Password pwd = password;
        std::vector<std::uint8_t> data(2 * proto::kMaxReadWords);
        read.tagError = -1;
        read.result = ReadCard_G2(port.address(), args.epc(), kTidBank, 0, words, pwd.data(),
                                  args.maskAdr(), args.maskLen(), args.maskFlag(), data.data(),
                                  args.length(), &read.tagError, port.handle());
        if (read.result == 0) {
            // Just the bytes asked for are turned into hex, not the whole buffer: 6 words are 12
            // bytes and 24 digits, 4 words are 8 bytes and 16 digits.
            read.tid = proto::toHex(std::span(data.data(), 2 * std::size_t{words}));
            return read;
        }
        // A tag error is the one result that leads on to the shorter read; after another failure
        // the first result is the one to report. When the 4-word read fails too, its own result
        // and tag error are returned.
        if (read.result != proto::status::TagError) {
            break;
        }
    }
    return read;
}

} // namespace

// read --tid: the TID of the tag of --epc, or of every tag that answers an inventory round.
int runReadTid(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    // A named tag needs no inventory, and a failure to read it ends the command. In the loop
    // further down a failure is noted and the next tag follows.
    if (!o.target.epc.empty()) {
        const TidRead read = readTid(port, o.target, o.password);
        if (read.result != 0) {
            return failTag("reading the TID", read.result, read.tagError);
        }
        std::cout << (o.json ? JsonObject()
                                   .text("epc", proto::toHex(o.target.epc))
                                   .text("tid", read.tid)
                                   .str()
                             : read.tid)
                  << "\n";
        return 0;
    }
    const FieldEpcs field = tagsInTheField(port);
    if (!field.ok()) {
        return fail("the inventory before reading the TIDs", field.result);
    }
    // A tag that fails is said on stderr and the others are read all the same.
    int status = 0;
    std::vector<std::string> tags;
    for (const std::string& epc : field.epcs) {
        proto::G2Target target;
        target.epc = proto::parseHex(epc).value_or(std::vector<std::uint8_t>{});
        const TidRead read = readTid(port, target, o.password);
        if (read.result != 0) {
            // Set on a failure and not reset by a later success, so one unreadable tag decides the
            // exit status of the whole run.
            status = failTag("reading the TID of " + epc, read.result, read.tagError);
        }
        // JSON is one object for the whole run, so its tags are collected and printed after the
        // loop, while text lines go out as each tag is read. A tag that failed stays in the JSON
        // with a null tid but gets no text line.
        if (o.json) {
            JsonObject tag;
            tag.text("epc", epc);
            if (read.result == 0) {
                tag.text("tid", read.tid);
            } else {
                tag.null("tid");
            }
            tags.push_back(tag.str());
        } else if (read.result == 0) {
            std::cout << epc << " " << read.tid << "\n";
        }
    }
    if (o.json) {
        std::cout << JsonObject().raw("tags", jsonArray(tags)).str() << "\n";
    }
    return status;
}

// The reader writes the EPC of whichever tag answers first, so the field is looked at first:
// with more than one tag in it, which one is rewritten is chance, and that takes --any.
int runWriteEpc(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    const FieldEpcs before = tagsInTheField(port);
    if (!before.ok()) {
        return fail("the inventory before writing the EPC", before.result);
    }
    // An empty field is not refused here: the write is still tried, and when it succeeds
    // replacedEpcText says that the old EPC is unknown.
    if (before.epcs.size() > 1 && !o.any) {
        std::cerr << "vq-uhf: writing the EPC refused: " << before.epcs.size()
                  << " tags answered the inventory before the write, and the reader writes "
                     "whichever answers first; keep one tag in the field, or add --any\n";
        return kExitFailure;
    }
    Password password = o.password;
    std::vector<std::uint8_t> epc = o.newEpc;
    std::int32_t tagError = -1;
    // This call takes no EPC or mask to choose a tag by, so the inventory above is what guards
    // against writing the wrong one. The length is in bytes: 12 for a 96-bit EPC.
    const std::int32_t r =
        WriteEPC_G2(port.address(), password.data(), epc.data(),
                    static_cast<std::uint8_t>(epc.size()), &tagError, port.handle());
    if (r != 0) {
        return failTag("writing the EPC", r, tagError);
    }
    const std::optional<std::string> was = replacedEpc(port, before.epcs);
    if (o.json) {
        JsonObject json;
        json.text("epc", proto::toHex(o.newEpc));
        if (was) {
            json.text("previous_epc", *was);
        } else {
            json.null("previous_epc");
        }
        std::cout << json.str() << "\n";
    } else {
        std::cout << "wrote EPC " << proto::toHex(o.newEpc) << " (was "
                  << replacedEpcText(was, before.epcs.size()) << ")\n";
    }
    return 0;
}

int runProtect(const Options& o) {
    return tagCommand(
        o, "read-protecting the tag", {"protected", JsonObject().flag("protected", true).str()},
        [&](OpenPort& port, std::int32_t& tagError) {
            Password password = o.password;
            // With --any the driver call has no target arguments, so o.target is not looked at.
            // Both branches must return the same type, because the lambda's return type is deduced
            // from them.
            if (o.any) {
                return SetMultiReadProtect_G2(port.address(), password.data(), &tagError,
                                              port.handle());
            }
            TargetArgs target(o.target);
            return SetReadProtect_G2(port.address(), target.epc(), password.data(),
                                     target.maskAdr(), target.maskLen(), target.maskFlag(),
                                     target.length(), &tagError, port.handle());
        });
}

int runUnprotect(const Options& o) {
    return tagCommand(o, "lifting the read protection",
                      {"unprotected", JsonObject().flag("protected", false).str()},
                      [&](OpenPort& port, std::int32_t& tagError) {
                          Password password = o.password;
                          // The call has no EPC or mask to name a tag by; the password is all that
                          // is passed about it.
                          return RemoveReadProtect_G2(port.address(), password.data(), &tagError,
                                                      port.handle());
                      });
}

int runProtectStatus(const Options& o) {
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    std::uint8_t state = 0;
    std::int32_t tagError = -1;
    // The answer comes in state, apart from the result code: r tells whether the check itself
    // worked, and state 1 means protected. Another value of state prints as not protected.
    const std::int32_t r = CheckReadProtected_G2(port.address(), &state, &tagError, port.handle());
    if (r != 0) {
        return failTag("checking the read protection", r, tagError);
    }
    if (o.json) {
        std::cout << JsonObject().flag("protected", state == 1).str() << "\n";
    } else {
        std::cout << (state == 1 ? "protected" : "not protected") << "\n";
    }
    return 0;
}

int runEas(const Options& o) {
    // Set and clear share one driver call and differ in the flag passed to it. Check takes neither
    // target nor password and has two good answers, so it does not fit tagCommand's single result
    // text and is handled below.
    if (o.eas != EasAction::Check) {
        const bool set = o.eas == EasAction::Set;
        return tagCommand(o, set ? "setting the EAS alarm" : "clearing the EAS alarm",
                          {set ? "eas set" : "eas cleared", JsonObject().flag("eas", set).str()},
                          [&](OpenPort& port, std::int32_t& tagError) {
                              TargetArgs target(o.target);
                              Password password = o.password;
                              return SetEASAlarm_G2(port.address(), target.epc(), password.data(),
                                                    target.maskAdr(), target.maskLen(),
                                                    target.maskFlag(), set ? 1 : 0, target.length(),
                                                    &tagError, port.handle());
                          });
    }
    OpenPort port(o);
    if (!port.ok()) {
        return fail("opening the port", port.result());
    }
    std::int32_t tagError = -1;
    const std::int32_t r = CheckEASAlarm_G2(port.address(), &tagError, port.handle());
    // No tag with the alarm bit in the field is the check's other answer, not a failure.
    if (r != 0 && r != proto::status::NoTag) {
        return failTag("checking the EAS alarm", r, tagError);
    }
    if (o.json) {
        std::cout << JsonObject().flag("eas", r == 0).str() << "\n";
    } else {
        std::cout << (r == 0 ? "alarm" : "no alarm") << "\n";
    }
    return 0;
}

// o.wordAddress is a word address, not a running block number: 4 stands for the block of words 4
// and 5 and prints "locked block 4".
int runLockBlock(const Options& o) {
    return tagCommand(o, "locking the user block",
                      {"locked block " + std::to_string(o.wordAddress),
                       JsonObject().number("block", o.wordAddress).flag("locked", true).str()},
                      [&](OpenPort& port, std::int32_t& tagError) {
                          TargetArgs target(o.target);
                          Password password = o.password;
                          return LockUserBlock_G2(port.address(), target.epc(), password.data(),
                                                  target.maskAdr(), target.maskLen(),
                                                  target.maskFlag(), o.wordAddress, target.length(),
                                                  &tagError, port.handle());
                      });
}

} // namespace vq::cli
