// Killing a chosen tag, and writing a new EPC into the one tag in the field (no target, no
// mask: the group's caption says so).
#include "tag_access/tag_access_page.h"

#include "driver/UHFReader_DLL_Head.h"
#include "tag_access/read_checks.h"
#include "tag_access/tag_access.h"
#include "widgets/message_boxes.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace vq::tag_access {

namespace {

constexpr std::size_t kNewEpcBufferSize = kNewEpcBufferBytes;

} // namespace

void TagAccessPage::Action_DestroyCardExecute(QObject*) {
    if (!GetMaskSettings())
        return;
    if (!widgets::MessageBoxes::confirm(window(), QString::fromUtf8(kKillConfirmation)))
        return;
    if (passwordTooShort(Edit_DestroyCode->text().toLatin1().toStdString())) {
        inform(kKillPasswordTooShort);
        return;
    }
    // The kill password travels in fAccessPwd.
    const std::uint8_t epcLength =
        LoadTargetTag(ComboBox_EPC3->currentText(), Edit_DestroyCode->text());
    fLastResult = DestroyCard_G2(&fReaderAddr, fTargetEPC.data(), fAccessPwd.data(), fMaskAddr,
                                 fMaskLen, fMaskEnabled, epcLength, &fTagError, PortHandle());
    logResult("DestroyCard", "Kill Tag", fTagError);
    if (fLastResult == 0)
        showOwnStatus(" \"Kill Tag\"Command Response=0x00(Kill successfully)");
}

void TagAccessPage::Action_WriteEPC_G2Execute(QObject*) {
    if (passwordTooShort(Edit_AccessCode3->text().toLatin1().toStdString())) {
        inform(kPasswordTooShort);
        return;
    }
    const QString newEpc = Edit_WriteEPC->text();
    if (const auto problem = writeEpcProblem(newEpc.toLatin1().toStdString())) {
        inform(*problem);
        return;
    }
    std::array<std::uint8_t, kNewEpcBufferSize> epc{};
    // The field holds at most 60 digits; the buffer is filled no further than it reaches.
    getCharStr(newEpc, epc);
    const auto epcLength = static_cast<std::uint8_t>(std::min<qsizetype>(newEpc.size() / 2, 255));
    getCharStr(Edit_AccessCode3->text(), fAccessPwd);
    fLastResult = WriteEPC_G2(&fReaderAddr, fAccessPwd.data(), epc.data(), epcLength, &fTagError,
                              PortHandle());
    logResult("WriteEPC_G2", "Write EPC", fTagError);
    if (fLastResult == 0)
        showOwnStatus(" \"Write EPC\"Command Response=0x00(Write EPC successfully)");
}

} // namespace vq::tag_access
