// Which handler each event of the window runs, by the handler's name. A handler that no
// section has declared yet leaves its event without effect (see unboundHandlers()).
#include "ui/fUHFReaderdemomain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

void TfrmUHFReaderdemomain::bindEvents() {
    vq::ui::EventBinder& on = *binder_;

    struct ActionHandlers {
        QAction* action;
        const char* execute;
        const char* update;
    };
    const ActionHandlers actions[] = {
        {Action_GetReaderInformation, "Action_GetReaderInformationExecute",
         "Action_GetReaderInformationUpdate"},
        {Action_OpenCOM, "Action_OpenCOMExecute", nullptr},
        {Action_CloseCOM, "Action_CloseCOMExecute", nullptr},
        {Action_OpenTestMode, "Action_OpenTestModeExecute", nullptr},
        {Action_CloseTestMode, "Action_OpenTestModeExecute", nullptr},
        {Action_SetReaderInformation, "Action_SetReaderInformationExecute", nullptr},
        {Action_SetReaderInformation_0, "Action_SetReaderInformationExecute", nullptr},
        {Action_Inventory, "Action_InventoryExecute", nullptr},
        {Action_ShowOrChangeData, "Action_ShowOrChangeDataExecute", nullptr},
        {Action_SetProtectState, "Action_SetProtectStateExecute", "Action_SetProtectStateUpdate"},
        {Action_DestroyCard, "Action_DestroyCardExecute", nullptr},
        {Action_Query_6B, "Action_Query_6BExecute", nullptr},
        {Action_LockByte_6B, "Action_LockByte_6BExecute", nullptr},
        {Action_CheckLock_6B, "Action_CheckLock_6BExecute", "Action_CheckLock_6BUpdate"},
        {Action_ShowOrChangeData_write, "Action_ShowOrChangeDataExecute", nullptr},
        {Action_ShowOrChangeData_BlockErase, "Action_ShowOrChangeDataExecute", nullptr},
        {Action_SetReadProtect_G2, "Action_SetReadProtect_G2Execute", nullptr},
        {Action_RemoveReadProtect_G2, "Action_RemoveReadProtect_G2Execute", nullptr},
        {Action_SetMultiReadProtect_G2, "Action_SetMultiReadProtect_G2Execute", nullptr},
        {Action_CheckReadProtected_G2, "Action_CheckReadProtected_G2Execute", nullptr},
        {Action_SetEASAlarm_G2, "Action_SetEASAlarm_G2Execute", nullptr},
        {Action_CheckEASAlarm_G2, "Action_CheckEASAlarm_G2Execute", nullptr},
        {Action_LockUserBlock_G2, "Action_LockUserBlock_G2Execute", nullptr},
        {Action_WriteEPC_G2, "Action_WriteEPC_G2Execute", nullptr},
    };
    for (const auto& a : actions) {
        on.onExecute(a.action, a.execute);
        if (a.update)
            on.onUpdate(a.action, a.update);
    }

    on.onTimer(Timer_Test_, "Timer_Test_Timer");
    on.onTimer(Timer_Test_6B, "Timer_G2_Timer");
    on.onTimer(Timer_G2_Alarm, "Timer_G2_AlarmTimer");
    on.onTimer(Timer_G2_Read, "Timer_G2_ReadTimer");
    on.onTimer(Timer_6B_ReadWrite, "Timer_6B_ReadWriteTimer");

    // Speed buttons: the click runs after the button changed its state.
    on.onClick(SpeedButton_Query, "Action_OpenTestModeExecute");
    on.onClick(SpeedButton_Query_6B, "Action_Query_6BExecute");
    on.onClick(SpeedButton_CheckAlarm_G2, "Action_CheckEASAlarm_G2Execute");
    on.onClick(SpeedButton_Read_G2, "SpeedButton_Read_G2Click");
    on.onClick(SpeedButton_Read_6B, "SpeedButton_ReadWrite_6BClick");
    on.onClick(SpeedButton_Write_6B, "SpeedButton_ReadWrite_6BClick");

    on.onClick(Button6, "Button6Click");
    on.onClick(Button_writeblock, "Button_writeblockClick");
    on.onClick(Button16, "Button16Click");
    on.onClick(Button22, "Button22Click");
    on.onSignal(Label21, &vq::ui::ClickableLabel::clicked, "Label21Click");

    on.onCloseUp(ComboBox_AlreadyOpenCOM, "ComboBox_AlreadyOpenCOMCloseUp");
    on.onChange(ComboBox_COM, "ComboBox_COMChange");
    on.onChange(ComboBox_IntervalTime, "ComboBox_IntervalTimeChange");
    on.onChange(ComboBox_IntervalTime_6B, "ComboBox_IntervalTime_6BChange");
    on.onPick(ComboBox_dminfre, "ComboBox_dfreSelect");
    on.onPick(ComboBox_dmaxfre, "ComboBox_dfreSelect");
    on.onCheckClick(CheckBox_SameFre, "CheckBox_SameFreClick");

    on.onSelect(RadioButton_band1, "RadioButton_band1Click");
    on.onSelect(RadioButton_band2, "RadioButton_band2Click");
    on.onSelect(RadioButton_band3, "RadioButton_band3Click");
    on.onSelect(RadioButton_band4, "RadioButton_band4Click");
    on.onSelect(RadioButton_band5, "RadioButton_band5Click");

    on.onSignal(PageControl1, &vq::ui::PageControl::pageChangedByOperator, "PageControl1Change");
}
