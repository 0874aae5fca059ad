// The events of the "Reader Parameter" page.
#include "ui/fUHFReaderdemomain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>

using W = TfrmUHFReaderdemomain;

void TfrmUHFReaderdemomain::bindConfigEvents(Events& on) {
    on.onExecute(Action_GetReaderInformation, &W::Action_GetReaderInformationExecute);
    on.onUpdate(Action_GetReaderInformation, &W::Action_GetReaderInformationUpdate);
    on.onExecute(Action_SetReaderInformation, &W::Action_SetReaderInformationExecute);
    on.onExecute(Action_SetReaderInformation_0, &W::Action_SetReaderInformationExecute);
    on.onPick(ComboBox_dminfre, &W::ComboBox_dfreSelect);
    on.onPick(ComboBox_dmaxfre, &W::ComboBox_dfreSelect);
    on.onCheckClick(CheckBox_SameFre, &W::CheckBox_SameFreClick);
}
