// The EAS alarm bit of a chosen tag, the alarm check loop with its red label, and the permanent
// lock of one two-word user block. Typed text in the block list counts as the item it spells;
// text that spells none locks nothing and says so.
#include "tag_access/tag_access_page.h"

#include "driver/UHFReader_DLL_Head.h"
#include "tag_access/read_checks.h"
#include "tag_access/tag_access.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace vq::tag_access {

namespace {

constexpr const char* kCheckOver = " \"Check EAS Alarm\"over";

} // namespace

void TagAccessPage::Action_SetEASAlarm_G2Execute(QObject*) {
    if (!GetMaskSettings())
        return;
    if (passwordTooShort(Edit_AccessCode5->text().toLatin1().toStdString())) {
        inform(kPasswordTooShort);
        return;
    }
    const std::uint8_t epcLength =
        LoadTargetTag(ComboBox_EPC5->currentText(), Edit_AccessCode5->text());
    fLastResult = SetEASAlarm_G2(&fReaderAddr, fTargetEPC.data(), fAccessPwd.data(), fMaskAddr,
                                 fMaskLen, fMaskEnabled, easFlag(Alarm_G2->isChecked()), epcLength,
                                 &fTagError, PortHandle());
    logResult("SetEASAlarm_G2", "Alarm Setting", fTagError);
    if (fLastResult != 0)
        return;
    showOwnStatus(Alarm_G2->isChecked()
                      ? " \"Alarm Setting\"Command Response=0x00(Set EAS Alarm successfully)"
                      : " \"Alarm Setting\"Command Response=0x00(Clear EAS Alarm successfully)");
}

void TagAccessPage::Action_CheckEASAlarm_G2Execute(QObject*) {
    if (SpeedButton_CheckAlarm_G2->isChecked()) {
        Timer_G2_Alarm->start();
        return;
    }
    Timer_G2_Alarm->stop();
    Label_Alarm->hide();
    showOwnStatus(kCheckOver);
}

void TagAccessPage::Timer_G2_AlarmTimer(QObject*) {
    runPollTick(fAlarmCheckBusy, [this] {
        if (SpeedButton_CheckAlarm_G2->isChecked())
            checkAlarmOnce();
        return TickEnd::CloseCheck;
    });
}

void TagAccessPage::checkAlarmOnce() {
    fLastResult = CheckEASAlarm_G2(&fReaderAddr, &fTagError, PortHandle());
    if (fLastResult == 0) {
        showOwnStatus(" \"Check EAS Alarm\"Command Response=0x00(EAS alarm detected)");
        Label_Alarm->show();
    } else {
        Label_Alarm->hide();
        logResult("CheckEASAlarm_G2", "Check EAS Alarm", -1);
    }
    if (!SpeedButton_CheckAlarm_G2->isChecked()) { // released while the driver ran
        Label_Alarm->hide();
        showOwnStatus(kCheckOver);
    }
}

void TagAccessPage::Action_LockUserBlock_G2Execute(QObject*) {
    if (!GetMaskSettings())
        return;
    if (passwordTooShort(Edit_AccessCode6->text().toLatin1().toStdString())) {
        inform(kPasswordTooShort);
        return;
    }
    const std::uint8_t epcLength =
        LoadTargetTag(ComboBox_EPC6->currentText(), Edit_AccessCode6->text());
    // Qt keeps the last picked index while the operator types: the shown text decides.
    const int item =
        ComboBox_BlockNum->findText(ComboBox_BlockNum->currentText(), Qt::MatchFixedString);
    const auto block = blockWordAddress(item);
    if (!block) {
        inform(kNoBlockChosen);
        return;
    }
    fLastResult =
        LockUserBlock_G2(&fReaderAddr, fTargetEPC.data(), fAccessPwd.data(), fMaskAddr, fMaskLen,
                         fMaskEnabled, *block, epcLength, &fTagError, PortHandle());
    logResult("LockUserBlock_G2", "Lock User Block", fTagError);
    if (fLastResult == 0)
        showOwnStatus(" \"Lock User Block\"Command Response=0x00(Lock successfully)");
}

} // namespace vq::tag_access
