// Write, block write and block erase of tag memory, from the fields the memory read uses, and
// "Clear" of "Tags read". Data longer than the one-byte count can carry is refused with its own
// message before anything is sent.
#include "tag_access/tag_access_page.h"

#include "widgets/read_tags_link.h"

#include "driver/UHFReader_DLL_Head.h"
#include "tag_access/read_checks.h"
#include "tag_access/tag_access.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace vq::tag_access {

namespace {

// Whole words only and a limit of 255 bytes leave 254 bytes as the longest data loadWriteData lets
// through, so this size covers it with room to spare.
constexpr std::size_t kWriteBufferSize = kTagDataBufferBytes;

// One byte per character, so length checks count characters also in pasted text.
std::string latin1(const QString& text) {
    // UTF-8 would count a pasted full-width digit as three bytes, so three such characters would
    // pass as a password of 8.
    return text.toLatin1().toStdString();
}

} // namespace

// Common start of write, block write and erase. An empty result means a check failed, and the
// caller then sends nothing. On success the struct carries EPC length, word address and bank,
// while the EPC and the password reach the driver through fTargetEPC and fAccessPwd. Do not load
// another tag between this call and the driver call.
std::optional<TagAccessPage::MemoryAccess> TagAccessPage::prepareMemoryAccess() {
    if (!GetMaskSettings())
        return std::nullopt;
    if (passwordTooShort(latin1(Edit_AccessCode2->text()))) {
        inform(kPasswordTooShort);
        return std::nullopt;
    }
    // The length field has to be filled for a write too, although only eraseMemory converts it.
    if (Edit_WordPtr->text().isEmpty() || Edit_Len->text().isEmpty()) {
        inform(kAddressOrLengthEmpty);
        return std::nullopt;
    }
    MemoryAccess access;
    access.epcLength = LoadTargetTag(ComboBox_EPC2->currentText(), Edit_AccessCode2->text());
    access.wordPtr = static_cast<std::uint8_t>(HexToInt(Edit_WordPtr->text()) & 0xFF);
    access.bank = bankFromButtons(C_Reserve->isChecked(), C_EPC->isChecked(), C_TID->isChecked(),
                                  C_User->isChecked());
    return access;
}

std::optional<std::uint8_t>
TagAccessPage::loadWriteData(std::array<std::uint8_t, kWriteBufferSize>& data) {
    const QString text = Edit_WriteData->text();
    // Has to come before getCharStr, because this check bounds the text to what the buffer can
    // hold.
    if (const auto problem = writeDataProblem(latin1(text))) {
        inform(*problem);
        return std::nullopt;
    }
    getCharStr(text, data);
    // This counts bytes, not words: "12345678" gives 4. The check above keeps the value at 254 or
    // less, so the cast loses nothing.
    return static_cast<std::uint8_t>(text.size() / 2);
}

// Three actions arrive here, and Sender tells them apart. Action_ShowOrChangeData itself goes
// through the same checks and then ends without a driver call.
void TagAccessPage::Action_ShowOrChangeDataExecute(QObject* Sender) {
    const auto access = prepareMemoryAccess();
    if (!access)
        return;
    if (Sender == Action_ShowOrChangeData_write)
        writeMemory(*access);
    else if (Sender == Action_ShowOrChangeData_BlockErase)
        eraseMemory(*access);
}

void TagAccessPage::writeMemory(const MemoryAccess& access) {
    std::array<std::uint8_t, kWriteBufferSize> data{};
    const auto count = loadWriteData(data);
    if (!count)
        return;
    fLastResult = WriteCard_G2(&fReaderAddr, fTargetEPC.data(), access.bank, access.wordPtr, *count,
                               data.data(), fAccessPwd.data(), fMaskAddr, fMaskLen, fMaskEnabled, 0,
                               access.epcLength, &fTagError, PortHandle());
    logResult("WriteData", "Write", fTagError);
    // Set after logResult, so that this text is the one left on the status line.
    if (fLastResult == 0)
        showOwnStatus("\"Write\"Command Response=0x00(completely write Data successfully)");
}

void TagAccessPage::eraseMemory(const MemoryAccess& access) {
    if (const auto problem = eraseStartProblem(access.wordPtr, C_EPC->isChecked())) {
        inform(*problem);
        return;
    }
    // The count is decimal while the word address is hex: "12" means 12 words here, but address 18
    // in Edit_WordPtr.
    const std::int32_t wordCount = StrToInt(Edit_Len->text());
    if (const auto problem = eraseLengthProblem(wordCount)) {
        inform(*problem);
        return;
    }
    fLastResult =
        EraseCard_G2(&fReaderAddr, fTargetEPC.data(), access.bank, access.wordPtr,
                     static_cast<std::uint8_t>(wordCount & 0xFF), fAccessPwd.data(), fMaskAddr,
                     fMaskLen, fMaskEnabled, access.epcLength, &fTagError, PortHandle());
    logResult("EraseCard", "Erase data", fTagError);
    if (fLastResult == 0)
        showOwnStatus(" \"Block Erase\"Command Response=0x00(Block Erase successfully)");
}

// Takes the same path as writeMemory, with WriteBlock_G2 as the driver call. The button is bound
// to this handler directly instead of through an action.
void TagAccessPage::Button_writeblockClick(QObject*) {
    const auto access = prepareMemoryAccess();
    if (!access)
        return;
    std::array<std::uint8_t, kWriteBufferSize> data{};
    const auto count = loadWriteData(data);
    if (!count)
        return;
    fLastResult = WriteBlock_G2(&fReaderAddr, fTargetEPC.data(), access->bank, access->wordPtr,
                                *count, data.data(), fAccessPwd.data(), fMaskAddr, fMaskLen,
                                fMaskEnabled, 0, access->epcLength, &fTagError, PortHandle());
    logResult("WriteBlock", "Write Block", fTagError);
    if (fLastResult == 0)
        showOwnStatus(" \u201CWriteBlock\u201DCommand Response=0x00(completely write Block "
                      "successfully)");
}

void TagAccessPage::Button16Click(QObject*) {
    services().model<widgets::ReadTagsLink>().clearValues();
}

} // namespace vq::tag_access
