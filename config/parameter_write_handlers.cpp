// "Set Parameter" and "Default Parameter": five writes under the progress window, then the
// reader information read back.
#include "config/reader_parameter_page.h"

#include "config/band_plan.h"
#include "config/fUHFProgress.h"
#include "config/parameter_write.h"
#include "driver/UHFReader_DLL_Head.h"
#include "log/UHFReader_Head.h"
#include "widgets/message_boxes.h"
#include "widgets/reader_settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include <functional>
#include <utility>

namespace vq::config {

namespace {

constexpr int kProgressStep = 20;

// Gives the window back (progress window closed, main window enabled) on every way out,
// a conversion error or a throwing driver call included.
class WriteSession {
public:
    WriteSession(QWidget* window, TfrmUHFProgress* progress)
        : window_(window), progress_(progress) {
        progress_->move(TfrmUHFProgress::kLeft, TfrmUHFProgress::kTop);
        progress_->show();
        window_->setEnabled(false);
    }
    ~WriteSession() { end(); }
    WriteSession(const WriteSession&) = delete;
    WriteSession& operator=(const WriteSession&) = delete;

    void setProgress(int value) {
        progress_->ProgressBar1->setValue(value);
        // The driver calls block the event loop; let the bar show each step before the next.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void advance() { setProgress(progress_->ProgressBar1->value() + kProgressStep); }

    void end() {
        if (!active_)
            return;
        active_ = false;
        progress_->hide();
        window_->setEnabled(true);
    }

private:
    QWidget* window_;
    TfrmUHFProgress* progress_;
    bool active_ = true;
};

} // namespace

void ReaderParameterPage::Action_SetReaderInformationExecute(QObject* Sender) {
    const WriteKind kind =
        Sender == Action_SetReaderInformation ? WriteKind::Set : WriteKind::Default;
    WriteSession session(window(), frmUHFProgress);

    int bandCode = 0;
    const QRadioButton* const bands[] = {RadioButton_band1, RadioButton_band2, RadioButton_band3,
                                         RadioButton_band4, RadioButton_band5};
    for (int code = 0; code < kBandCount; ++code)
        if (bands[code]->isChecked())
            bandCode = code;
    session.setProgress(0);

    ParameterSet values;
    if (kind == WriteKind::Set) {
        values = parametersFromControls(
            HexToInt(settings_.newAddress()), ComboBox_PowerDbm->currentIndex(), bandCode,
            ComboBox_dminfre->currentIndex(), ComboBox_dmaxfre->currentIndex(),
            settings_.baudItem(), ComboBox_scantime->currentIndex());
    } else {
        values = defaultParameters();
        settings_.setBaudItem(kDefaultBaudIndex);
    }
    // Kept whatever the write returns: the next open or switch uses it.
    settings_.chooseBaud(values.baudCode);
    WriteReport report(kind, [](std::uint8_t code) { return vq::ReturnCodeText(code); });

    session.advance();
    std::uint8_t newAddress = values.address;
    fLastResult = WriteComAdr(&fReaderAddr, &newAddress, PortHandle());
    if (addressTakesEffect(fLastResult))
        fReaderAddr = values.address;
    report.record(WriteStep::Address, fLastResult);

    // From here on every call goes to the address the first write left.
    session.advance();
    fLastResult = SetPowerDbm(&fReaderAddr, values.power, PortHandle());
    report.record(WriteStep::Power, fLastResult);

    session.advance();
    std::uint8_t maxByte = values.maxFreqByte;
    std::uint8_t minByte = values.minFreqByte;
    fLastResult = Writedfre(&fReaderAddr, &maxByte, &minByte, PortHandle());
    report.record(WriteStep::Frequency, fLastResult);

    session.advance();
    std::uint8_t baudCode = values.baudCode;
    fLastResult = Writebaud(&fReaderAddr, &baudCode, PortHandle());
    report.record(WriteStep::BaudRate, fLastResult);

    session.advance();
    std::uint8_t scanTime = values.scanTime;
    fLastResult = WriteScanTime(&fReaderAddr, &scanTime, PortHandle());
    report.record(WriteStep::ScanTime, fLastResult);

    session.advance();
    Action_GetReaderInformationExecute(this);
    session.end();

    SetStatusText(0, TimeText() + QString::fromStdString(report.summary()));
    if (!report.details().empty())
        widgets::MessageBoxes::information(window(), QString::fromStdString(report.details()));
}

} // namespace vq::config
