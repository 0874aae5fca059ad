// The events of "Read Tags" and its inventory loop.
#include "ui/fUHFReaderdemomain.h"

#include <QAction>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>

using W = TfrmUHFReaderdemomain;

void TfrmUHFReaderdemomain::bindInventoryEvents(Events& on) {
    on.onExecute(Action_OpenTestMode, &W::Action_OpenTestModeExecute);
    on.onExecute(Action_CloseTestMode, &W::Action_OpenTestModeExecute);
    on.onExecute(Action_Inventory, &W::Action_InventoryExecute);
    on.onClick(SpeedButton_Query, &W::Action_OpenTestModeExecute);
    on.onTimer(Timer_Test_, &W::Timer_Test_Timer);
    on.onChange(ComboBox_IntervalTime, &W::ComboBox_IntervalTimeChange);
}
