// Which handler each event of the shell runs; each page binds its own events.
#include "ui/fUHFReaderdemomain.h"

using W = TfrmUHFReaderdemomain;

void TfrmUHFReaderdemomain::bindEvents() {
    Events& on = *binder_;
    on.onSignal(PageControl1, &vq::widgets::PageControl::pageChangedByOperator,
                &W::PageControl1Change);
}
