// The events of the EPC tag-access page (TabSheet2) and its two polling loops.
#include "ui/fUHFReaderdemomain.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using W = TfrmUHFReaderdemomain;

void TfrmUHFReaderdemomain::bindEpcEvents(Events& on) {
    on.onClick(SpeedButton_Read_G2, &W::SpeedButton_Read_G2Click);
    on.onTimer(Timer_G2_Read, &W::Timer_G2_ReadTimer);

    on.pending("Action_ShowOrChangeDataExecute");
    on.pending("Button_writeblockClick");
    on.pending("Button16Click");
    on.pending("Action_SetProtectStateExecute");
    on.pending("Action_SetProtectStateUpdate");
    on.pending("Action_DestroyCardExecute");
    on.pending("Action_WriteEPC_G2Execute");
    on.pending("Action_SetReadProtect_G2Execute");
    on.pending("Action_SetMultiReadProtect_G2Execute");
    on.pending("Action_RemoveReadProtect_G2Execute");
    on.pending("Action_CheckReadProtected_G2Execute");
    on.pending("Action_SetEASAlarm_G2Execute");
    on.pending("Action_CheckEASAlarm_G2Execute");
    on.pending("Timer_G2_AlarmTimer");
    on.pending("Action_LockUserBlock_G2Execute");
}
