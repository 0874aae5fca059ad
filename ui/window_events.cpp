// Which handler each event of the window runs. Each feature binds its own events next to its
// handlers (bind<Feature>Events in <feature>/<feature>_events.cpp); this file binds the shell's
// and the ports' events.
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
}

void TfrmUHFReaderdemomain::bindShellEvents(Events& on) {
    on.onSignal(PageControl1, &vq::widgets::PageControl::pageChangedByOperator,
                &W::PageControl1Change);
}

void TfrmUHFReaderdemomain::bindPortEvents(Events& on) {
    on.onExecute(Action_OpenCOM, &W::Action_OpenCOMExecute);
    on.onExecute(Action_CloseCOM, &W::Action_CloseCOMExecute);
    on.onCloseUp(ComboBox_AlreadyOpenCOM, &W::ComboBox_AlreadyOpenCOMCloseUp);
    on.onChange(ComboBox_COM, &W::ComboBox_COMChange);
}
