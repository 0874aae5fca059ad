// Which handler each event of the window runs. Each feature binds its own events next to its
// handlers (bind<Feature>Events in <feature>/<feature>_events.cpp); this file binds the shell's
// and the ports' events and names the events whose handlers are still to be written.
#include "ui/fUHFReaderdemomain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

using W = TfrmUHFReaderdemomain;

void TfrmUHFReaderdemomain::bindEvents() {
    Events& on = *binder_;
    bindShellEvents(on);
    bindPortEvents(on);
    bindInventoryEvents(on);
    bindConfigEvents(on);
    bindEpcEvents(on);
    bindPendingEvents(on);
}

void TfrmUHFReaderdemomain::bindShellEvents(Events& on) {
    on.onClick(Button6, &W::Button6Click);
    on.onSignal(Label21, &vq::ui::ClickableLabel::clicked, &W::Label21Click);
    on.onSelect(RadioButton_band1, &W::RadioButton_band1Click);
    on.onSelect(RadioButton_band2, &W::RadioButton_band2Click);
    on.onSelect(RadioButton_band3, &W::RadioButton_band3Click);
    on.onSelect(RadioButton_band4, &W::RadioButton_band4Click);
    on.onSelect(RadioButton_band5, &W::RadioButton_band5Click);
    on.onSignal(PageControl1, &vq::ui::PageControl::pageChangedByOperator, &W::PageControl1Change);
}

void TfrmUHFReaderdemomain::bindPortEvents(Events& on) {
    on.onExecute(Action_OpenCOM, &W::Action_OpenCOMExecute);
    on.onExecute(Action_CloseCOM, &W::Action_CloseCOMExecute);
    on.onCloseUp(ComboBox_AlreadyOpenCOM, &W::ComboBox_AlreadyOpenCOMCloseUp);
    on.onChange(ComboBox_COM, &W::ComboBox_COMChange);
}

// The 18000-6B page's events. When its handlers arrive, bind them in iso6b/iso6b_events.cpp
// (bindIso6bEvents, called from bindEvents) and drop them here:
//     on.onExecute(Action_Query_6B, &W::Action_Query_6BExecute);
//     on.onClick(SpeedButton_Query_6B, &W::Action_Query_6BExecute);
//     on.onTimer(Timer_Test_6B, &W::Timer_G2_Timer);
//     ...
void TfrmUHFReaderdemomain::bindPendingEvents(Events& on) {
    on.pending("Action_Query_6BExecute");         // Action_Query_6B, SpeedButton_Query_6B
    on.pending("Action_LockByte_6BExecute");      // Action_LockByte_6B
    on.pending("Action_CheckLock_6BExecute");     // Action_CheckLock_6B
    on.pending("Action_CheckLock_6BUpdate");      // Action_CheckLock_6B
    on.pending("Timer_G2_Timer");                 // Timer_Test_6B
    on.pending("Timer_6B_ReadWriteTimer");        // Timer_6B_ReadWrite
    on.pending("SpeedButton_ReadWrite_6BClick");  // SpeedButton_Read_6B, SpeedButton_Write_6B
    on.pending("Button22Click");                  // Button22
    on.pending("ComboBox_IntervalTime_6BChange"); // ComboBox_IntervalTime_6B
}
