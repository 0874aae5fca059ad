// The events of the EPC tag-access page (TabSheet2) and its two polling loops.
#include "ui/fUHFReaderdemomain.h"

#include "widgets/read_tags_link.h"

#include <QAction>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using W = TfrmUHFReaderdemomain;

void TfrmUHFReaderdemomain::bindEpcEvents(Events& on) {
    on.onClick(SpeedButton_Read_G2, &W::SpeedButton_Read_G2Click);
    on.onTimer(Timer_G2_Read, &W::Timer_G2_ReadTimer);

    on.onExecute(Action_ShowOrChangeData, &W::Action_ShowOrChangeDataExecute);
    on.onExecute(Action_ShowOrChangeData_write, &W::Action_ShowOrChangeDataExecute);
    on.onExecute(Action_ShowOrChangeData_BlockErase, &W::Action_ShowOrChangeDataExecute);
    on.onClick(Button_writeblock, &W::Button_writeblockClick);
    on.onClick(Button16, &W::Button16Click);
    on.onChange(ComboBox_IntervalTime, &W::ComboBox_IntervalTimeChange);

    on.onExecute(Action_SetProtectState, &W::Action_SetProtectStateExecute);
    on.onUpdate(Action_SetProtectState, &W::Action_SetProtectStateUpdate);

    on.onExecute(Action_DestroyCard, &W::Action_DestroyCardExecute);
    on.onExecute(Action_WriteEPC_G2, &W::Action_WriteEPC_G2Execute);

    on.onExecute(Action_SetReadProtect_G2, &W::Action_SetReadProtect_G2Execute);
    on.onExecute(Action_SetMultiReadProtect_G2, &W::Action_SetMultiReadProtect_G2Execute);
    on.onExecute(Action_RemoveReadProtect_G2, &W::Action_RemoveReadProtect_G2Execute);
    on.onExecute(Action_CheckReadProtected_G2, &W::Action_CheckReadProtected_G2Execute);

    on.onExecute(Action_SetEASAlarm_G2, &W::Action_SetEASAlarm_G2Execute);
    on.onExecute(Action_CheckEASAlarm_G2, &W::Action_CheckEASAlarm_G2Execute);
    on.onClick(SpeedButton_CheckAlarm_G2, &W::Action_CheckEASAlarm_G2Execute);
    on.onTimer(Timer_G2_Alarm, &W::Timer_G2_AlarmTimer);
    on.onExecute(Action_LockUserBlock_G2, &W::Action_LockUserBlock_G2Execute);

    // Pressing "Read Tags" presses "Read" too; its own checks decide whether the loop runs.
    QObject::connect(&model<vq::widgets::ReadTagsLink>(),
                     &vq::widgets::ReadTagsLink::inventoryStarted, this, [this] {
                         SpeedButton_Read_G2->setChecked(true);
                         SpeedButton_Read_G2Click(SpeedButton_Read_G2);
                     });

    // The enabling rule runs only while TabSheet2 shows. Once all pages show (--all-pages), an
    // operator can leave TabSheet2 with "Read Tags", "Tags read" and its memo disabled by it and
    // would find them still disabled on the first page, where nothing enables them again:
    // leaving TabSheet2 gives the first page's controls back the state they have in the form.
    QObject::connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() != TabSheet2) {
            vq::widgets::ReadTagsLink& readTags = model<vq::widgets::ReadTagsLink>();
            readTags.enableReadTags(true);
            readTags.enableTagsRead(true);
        }
    });
}
