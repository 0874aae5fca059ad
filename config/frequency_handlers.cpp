// The two frequency lists: the lowest channel stays at or below the highest, and the
// single-frequency box keeps them equal.
#include "ui/fUHFReaderdemomain.h"

#include "config/frequency_selection.h"
#include "widgets/message_boxes.h"

#include <QCheckBox>
#include <QComboBox>

void TfrmUHFReaderdemomain::ComboBox_dfreSelect(QObject* Sender) {
    const int senderTag = Sender ? Sender->property("tag").toInt() : vq::config::kMinListTag;
    const vq::config::FrequencySelection selection = vq::config::selectFrequency(
        CheckBox_SameFre->isChecked(), senderTag, ComboBox_dminfre->currentIndex(),
        ComboBox_dmaxfre->currentIndex());
    ComboBox_dminfre->setCurrentIndex(selection.minIndex);
    ComboBox_dmaxfre->setCurrentIndex(selection.maxIndex);
    // The pair is already corrected when the operator is told.
    if (selection.showMessage)
        vq::widgets::MessageBoxes::information(
            this, QString::fromLatin1(vq::config::kSelectionErrorText),
            QString::fromLatin1(vq::config::kSelectionErrorTitle));
}

void TfrmUHFReaderdemomain::CheckBox_SameFreClick(QObject*) {
    ComboBox_dmaxfre->setCurrentIndex(vq::config::maxIndexAfterSameFrequencyClick(
        CheckBox_SameFre->isChecked(), ComboBox_dminfre->currentIndex(),
        ComboBox_dmaxfre->currentIndex()));
}
