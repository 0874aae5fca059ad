// "Get Reader Info": the reader's information into "Reader Information", the parameter
// controls and the address fields, and the enabling rule of the page's three buttons.
#include "config/reader_parameter_page.h"

#include "config/reader_info.h"
#include "driver/UHFReader_DLL_Head.h"
#include "widgets/reader_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vq::config {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

void ReaderParameterPage::Action_GetReaderInformationExecute(QObject*) {
    Edit_Version->clear();
    settings_.setAddress(QString());
    Edit_scantime->clear();
    settings_.setType(QString());
    ISO180006B->setChecked(false);
    EPCC1G2->setChecked(false);
    Edit_powerdBm->clear();
    Edit_dminfre->clear();
    Edit_dmaxfre->clear();

    // Whatever the result, the fields show what the driver left in the out-values.
    ReaderInfoRaw raw;
    std::uint8_t version[2] = {0, 0};
    fLastResult = GetReaderInformation(&fReaderAddr, version, &raw.readerType, &raw.protocolFlags,
                                       &raw.maxFreqByte, &raw.minFreqByte, &raw.power,
                                       &raw.scanTime, PortHandle());
    raw.address = fReaderAddr;
    raw.versionMajor = version[0];
    raw.versionMinor = version[1];

    const ReaderInfoView view = deriveReaderInfo(
        raw, {fMinFreqMHz, fMaxFreqMHz, ComboBox_dminfre->count(), DecimalSeparator()});

    Edit_Version->setText(text(view.versionText));
    settings_.setAddress(text(view.addressHex));
    settings_.setNewAddress(text(view.addressHex));
    Edit_scantime->setText(text(view.scanTimeText));
    ComboBox_scantime->setCurrentIndex(view.scanTimeIndex.value_or(-1));
    Edit_powerdBm->setText(text(view.powerText));
    ComboBox_PowerDbm->setCurrentIndex(view.powerIndex);

    if (view.bandCode) {
        QRadioButton* const bands[] = {RadioButton_band1, RadioButton_band2, RadioButton_band3,
                                       RadioButton_band4, RadioButton_band5};
        // Selecting another band rebuilds both lists for it (its click handler).
        bands[*view.bandCode]->setChecked(true);
        fMinFreqMHz = view.minMHz;
        fMaxFreqMHz = view.maxMHz;
    }
    Edit_dminfre->setText(text(view.minText));
    Edit_dmaxfre->setText(text(view.maxText));
    if (view.untickSameFrequency)
        settings_.setSingleFrequency(false);
    ComboBox_dminfre->setCurrentIndex(view.minListIndex.value_or(-1));
    ComboBox_dmaxfre->setCurrentIndex(view.maxListIndex.value_or(-1));
    settings_.setType(text(view.typeText));
    ISO180006B->setChecked(view.protocolsTicked);
    EPCC1G2->setChecked(view.protocolsTicked);

    AddCmdLog(QStringLiteral("GetReaderInformation"), QStringLiteral("GetReaderInformation"),
              static_cast<std::uint8_t>(fLastResult), -1);
}

void ReaderParameterPage::Action_GetReaderInformationUpdate(QObject*) {
    for (QPushButton* button : {Button3, Button5, Button1})
        button->setEnabled(services().connection().fComReady());
}

} // namespace vq::config
