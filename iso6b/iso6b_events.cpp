// The events of the "18000-6B Test" page and its two polling loops.
#include "ui/fUHFReaderdemomain.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using W = TfrmUHFReaderdemomain;

void TfrmUHFReaderdemomain::bindIso6bEvents(Events& on) {
    on.onExecute(Action_Query_6B, &W::Action_Query_6BExecute);
    on.onClick(SpeedButton_Query_6B, &W::Action_Query_6BExecute);
    on.onChange(ComboBox_IntervalTime_6B, &W::ComboBox_IntervalTime_6BChange);
    on.onTimer(Timer_Test_6B, &W::Timer_G2_Timer);
    on.onUpdate(Action_CheckLock_6B, &W::Action_CheckLock_6BUpdate);

    on.onClick(SpeedButton_Read_6B, &W::SpeedButton_ReadWrite_6BClick);
    on.onClick(SpeedButton_Write_6B, &W::SpeedButton_ReadWrite_6BClick);
    on.onTimer(Timer_6B_ReadWrite, &W::Timer_6B_ReadWriteTimer);
    on.onExecute(Action_LockByte_6B, &W::Action_LockByte_6BExecute);
    on.onExecute(Action_CheckLock_6B, &W::Action_CheckLock_6BExecute);
    on.onClick(Button22, &W::Button22Click);
}
