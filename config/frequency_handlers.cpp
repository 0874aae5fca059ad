// The two frequency lists: the lowest channel stays at or below the highest, and the
// single-frequency box keeps them equal.
#include "config/reader_parameter_page.h"

#include "config/frequency_selection.h"
#include "widgets/message_boxes.h"
#include "widgets/reader_settings.h"

#include <QComboBox>

namespace vq::config {

void ReaderParameterPage::ComboBox_dfreSelect(QObject* Sender) {
    const int senderTag = Sender ? Sender->property("tag").toInt() : kMinListTag;
    const FrequencySelection selection =
        selectFrequency(settings_.singleFrequency(), senderTag, ComboBox_dminfre->currentIndex(),
                        ComboBox_dmaxfre->currentIndex());
    ComboBox_dminfre->setCurrentIndex(selection.minIndex);
    ComboBox_dmaxfre->setCurrentIndex(selection.maxIndex);
    // The pair is already corrected when the operator is told.
    if (selection.showMessage)
        widgets::MessageBoxes::information(window(), QString::fromLatin1(kSelectionErrorText),
                                           QString::fromLatin1(kSelectionErrorTitle));
}

void ReaderParameterPage::CheckBox_SameFreClick(QObject*) {
    ComboBox_dmaxfre->setCurrentIndex(maxIndexAfterSameFrequencyClick(
        settings_.singleFrequency(), ComboBox_dminfre->currentIndex(),
        ComboBox_dmaxfre->currentIndex()));
}

} // namespace vq::config
