// Memory lock of one area of a chosen tag, and the enabling rule of the tag-access page.
#include "tag_access/tag_access_page.h"

#include "driver/UHFReader_DLL_Head.h"
#include "tag_access/read_checks.h"
#include "tag_access/tag_access.h"
#include "widgets/message_boxes.h"
#include "widgets/read_tags_link.h"
#include "widgets/tags_seen.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <initializer_list>

namespace vq::tag_access {

// Sends one lock command for the chosen area and level. The steps run in a fixed order: mask,
// target tag, codes, question, password length, driver call. Any early return leaves fLastResult
// as it was set before and logs nothing here.
void TagAccessPage::Action_SetProtectStateExecute(QObject*) {
    if (!GetMaskSettings())
        return;
    // The returned length goes to the driver together with fTargetEPC, so both must come from the
    // same call.
    const std::uint8_t epcLength =
        LoadTargetTag(ComboBox_EPC1->currentText(), Edit_AccessCode1->text());
    // This one button decides which of the two level groups is read, how the question is chosen,
    // and, in applyTagAccessEnabling, which group the operator can change.
    const bool passwordArea = P_Reserve->isChecked();
    const std::uint8_t area = lockAreaCode({.password = passwordArea,
                                            .killPassword = DestroyCode->isChecked(),
                                            .accessPassword = AccessCode->isChecked(),
                                            .epc = P_EPC->isChecked(),
                                            .tid = P_TID->isChecked(),
                                            .user = P_User->isChecked()});
    // The password area and the other areas have separate button groups, and the group not in use
    // keeps its old choice. With P_Reserve checked, Always sets the permanent level even if
    // NoProect2 is still checked in the other group.
    const std::uint8_t level = passwordArea ? lockLevelCode({.anyState = NoProect->isChecked(),
                                                             .secured = Proect->isChecked(),
                                                             .permanently = Always->isChecked(),
                                                             .never = AlwaysNot->isChecked()})
                                            : lockLevelCode({.anyState = NoProect2->isChecked(),
                                                             .secured = Proect2->isChecked(),
                                                             .permanently = Always2->isChecked(),
                                                             .never = AlwaysNot2->isChecked()});
    // Some combinations of level and area need no question; then the command goes on without a
    // dialog. A refusal ends the action before the driver is called.
    if (const auto question = lockConfirmation(level, passwordArea)) {
        if (!widgets::MessageBoxes::confirm(window(), QString::fromStdString(*question)))
            return;
    }
    // Asked after the question, as the operator answers the question first.
    if (passwordTooShort(Edit_AccessCode1->text().toLatin1().toStdString())) {
        inform(kPasswordTooShort);
        return;
    }
    fLastResult =
        SetCardProtect_G2(&fReaderAddr, fTargetEPC.data(), area, level, fAccessPwd.data(),
                          fMaskAddr, fMaskLen, fMaskEnabled, epcLength, &fTagError, PortHandle());
    // Runs for success and failure alike. Unlike the kill and EPC write handlers, this one adds no
    // status line of its own on success.
    logResult("SetCardProtect", "SetProtect", fTagError);
}

// Gathers the current state afresh on each call and stores none of it, so a changed connection,
// loop button or tag count shows at the next update. The checked state of the two loop buttons
// stands for their loops running.
void TagAccessPage::Action_SetProtectStateUpdate(QObject*) {
    applyTagAccessEnabling(enablingConditions(
        {.comReady = services().connection().fComReady(),
         .readTagsDown = services().model<widgets::ReadTagsLink>().inventoryDown(),
         .readDown = SpeedButton_Read_G2->isChecked(),
         .checkAlarmDown = SpeedButton_CheckAlarm_G2->isChecked(),
         .tagCount = services().model<widgets::TagsSeen>().count()}));
}

// Sets controls in both directions, so nothing is left over from an earlier state. The caption
// loop at the end must stay last: it copies the state the six lists were given above it, and
// running it sooner would copy the previous one.
void TagAccessPage::applyTagAccessEnabling(const EnablingConditions& c) {
    // Qt keeps a child disabled while its parent is, whatever is set on the child itself. A group
    // box listed here therefore also governs the controls inside it.
    const auto set = [](std::initializer_list<QWidget*> controls, bool enabled) {
        for (QWidget* control : controls)
            control->setEnabled(enabled);
    };
    // Splits the level buttons into two groups of which at most one is enabled. With c.T true and
    // P_Reserve checked, NoProect to AlwaysNot are enabled and NoProect2 to AlwaysNot2 disabled;
    // with c.T false both groups are disabled.
    const bool passwordArea = P_Reserve->isChecked();
    widgets::ReadTagsLink& readTags = services().model<widgets::ReadTagsLink>();
    // This reaches a control outside the page through the shared link. bindEpcEvents enables it
    // again when TabSheet2 is left, so a further outside control disabled here needs the same
    // treatment there.
    readTags.enableReadTags(c.Q);
    set({ComboBox_IntervalTime}, c.F);
    set({AccessCode, DestroyCode, NoProect, Proect, Always, AlwaysNot}, c.T && passwordArea);
    set({NoProect2, Proect2, Always2, AlwaysNot2}, c.T && !passwordArea);
    set({GroupBox5, Label24, ComboBox_EPC1, GroupBox18, Edit_AccessCode1, GroupBox1, P_Reserve,
         P_EPC, P_TID, P_User},
        c.T);
    set({GroupBox9, Label33, Edit_DestroyCode, ComboBox_EPC3}, c.T);
    // "Tags read" and its memo on the first page.
    readTags.enableTagsRead(c.G);
    set({SpeedButton_Read_G2, Button16}, c.G);
    set({Label9, Label18, Label19, Label20, ComboBox_EPC2, Edit_AccessCode2, Edit_WriteData,
         Edit_WordPtr, Edit_Len, GroupBox6, C_Reserve, C_EPC, C_TID, C_User},
        c.T);
    set({Button_SetProtectState, Button_DataWrite, Button_BlockErase, Button_DestroyCard,
         Button_writeblock},
        c.T);
    set({GroupBox23, Label38, Label39, Edit_AccessCode3, Button_WriteEPC_G2, Edit_WriteEPC}, c.F);
    set({ComboBox_EPC4, Button_SetReadProtect_G2}, c.T);
    set({GroupBox20, Label32, Edit_AccessCode4, Button_SetMultiReadProtect_G2,
         Button_RemoveReadProtect_G2, Button_CheckReadProtected_G2},
        c.F);
    set({Label35, Button_SetEASAlarm_G2, ComboBox_EPC5, Edit_AccessCode5, GroupBox24, Alarm_G2,
         NoAlarm_G2},
        c.T);
    set({GroupBox21}, c.E);
    set({SpeedButton_CheckAlarm_G2}, c.E);
    set({GroupBox22, Label36, Label37, Button_LockUserBlock_G2, ComboBox_BlockNum, ComboBox_EPC6,
         Edit_AccessCode6},
        c.T);
    // The "EPC:" captions beside the six lists are named by no step: each follows its list.
    for (const auto& [label, list] :
         {std::pair{Label_EPC1, ComboBox_EPC1}, std::pair{Label_EPC2, ComboBox_EPC2},
          std::pair{Label_EPC3, ComboBox_EPC3}, std::pair{Label_EPC4, ComboBox_EPC4},
          std::pair{Label_EPC5, ComboBox_EPC5}, std::pair{Label_EPC6, ComboBox_EPC6}})
        label->setEnabled(list->isEnabled());
}

} // namespace vq::tag_access
