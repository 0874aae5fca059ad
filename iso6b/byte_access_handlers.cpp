// The 18000-6B byte access of the main window: the read and write loops on Timer_6B_ReadWrite,
// the permanent protection of one byte, the lock check, and "Clear".
//
// The address, length and data fields are locked while a loop runs, so a field that cannot be
// used is refused at the start rather than failing on every tick: an address that is no hex
// number or (for reading) a length that is no decimal number gets the conversion report and
// both toggles are raised; write data longer than the 32-byte write buffer gets its own
// message. Should a field change anyway while the loop runs, the loop stops before the failure
// is reported, so it is reported once. A length the driver does not serve comes back as its
// result on the status line; the read buffer holds any count a byte carries.
#include "iso6b/iso6b_page.h"

#include "driver/UHFReader_DLL_Head.h"
#include "iso6b/byte_access.h"
#include "log/convert.h"
#include "widgets/message_boxes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <span>
#include <string>

namespace vq::iso6b {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace

void Iso6bPage::SpeedButton_ReadWrite_6BClick(QObject* Sender) {
    const LoopDecision decision =
        byteLoopDecision(SpeedButton_Read_6B->isChecked(), SpeedButton_Write_6B->isChecked(),
                         latin1(Edit_WriteData_6B->text()), latin1(Edit_StartAddress_6B->text()),
                         latin1(Edit_Len_6B->text()));
    switch (decision.step) {
    case LoopStep::RaiseWrite:
        widgets::MessageBoxes::information(window(), qs(decision.message));
        SpeedButton_Write_6B->setChecked(false);
        return;
    case LoopStep::RaiseBoth:
        widgets::MessageBoxes::information(window(), qs(decision.message));
        SpeedButton_Read_6B->setChecked(false);
        SpeedButton_Write_6B->setChecked(false);
        return;
    case LoopStep::Start:
        try {
            HexToInt(Edit_StartAddress_6B->text());
            if (SpeedButton_Read_6B->isChecked())
                StrToInt(Edit_Len_6B->text());
        } catch (const vq::ConvertError&) {
            SpeedButton_Read_6B->setChecked(false);
            SpeedButton_Write_6B->setChecked(false);
            throw; // the handler guard shows the conversion report
        }
        if (!Timer_6B_ReadWrite->isActive())
            Timer_6B_ReadWrite->start();
        return;
    case LoopStep::Stop:
        if (Sender == SpeedButton_Read_6B)
            SetStatusText(0, TimeText() + QString::fromUtf8(kReadOver));
        else if (Sender == SpeedButton_Write_6B)
            SetStatusText(0, TimeText() + QString::fromUtf8(kWriteOver));
        Timer_6B_ReadWrite->stop();
        return;
    }
}

void Iso6bPage::Timer_6B_ReadWriteTimer(QObject*) {
    runPollTick(f6BReadWriteBusy, [this] { return readOrWriteOnce(); });
}

widgets::TickEnd Iso6bPage::readOrWriteOnce() {
    if (SpeedButton_Read_6B->isChecked())
        readBytesOnce();
    // Also after a read: "Write" may have been pressed while the read waited on the driver.
    if (SpeedButton_Write_6B->isChecked())
        writeBytesOnce();
    return widgets::TickEnd::CloseCheck;
}

void Iso6bPage::stopByteLoop() {
    SpeedButton_Read_6B->setChecked(false);
    SpeedButton_Write_6B->setChecked(false);
    Timer_6B_ReadWrite->stop();
}

void Iso6bPage::load6BTarget() {
    getCharStr(ComboBox_ID1_6B->currentText(), fTarget6BID);
}

std::int32_t Iso6bPage::byteAddress6B(bool inLoop) {
    try {
        return HexToInt(Edit_StartAddress_6B->text());
    } catch (const vq::ConvertError&) {
        if (inLoop)
            stopByteLoop();
        throw;
    }
}

void Iso6bPage::readBytesOnce() {
    load6BTarget();
    const std::int32_t address = byteAddress6B(true);
    std::int32_t length = 0;
    try {
        length = StrToInt(Edit_Len_6B->text());
    } catch (const vq::ConvertError&) {
        stopByteLoop();
        throw;
    }
    const auto count = static_cast<std::uint8_t>(length & 0xFF);

    std::array<std::uint8_t, kReadBufferSize> data{};
    fLastResult = ReadCard_6B(&fReaderAddr, fTarget6BID.data(), address, count, data.data(),
                              &fTagError, PortHandle());
    if (fLastResult == 0)
        Memo_DataShow_6B->appendPlainText(
            qs(memoLine(std::span<const std::uint8_t>(data.data(), count))));
    AddCmdLog(QStringLiteral("ReadCard"), QStringLiteral("Read"),
              static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
    if (!SpeedButton_Read_6B->isChecked()) // released while the driver ran
        SetStatusText(0, TimeText() + QString::fromUtf8(kReadOver));
}

void Iso6bPage::writeBytesOnce() {
    load6BTarget();
    const std::int32_t address = byteAddress6B(true);
    const std::string text = latin1(Edit_WriteData_6B->text());
    if (const auto problem = writeDataProblem(text)) {
        // Raised before the box, so no write runs behind it.
        stopByteLoop();
        widgets::MessageBoxes::information(window(), qs(*problem));
        return;
    }
    WriteData data = writeDataBytes(text);
    std::int32_t written = 0;
    fLastResult = WriteCard_6B(&fReaderAddr, fTarget6BID.data(), address, data.bytes.data(),
                               data.count, &written, &fTagError, PortHandle());
    AddCmdLog(QStringLiteral("WriteCard"), QStringLiteral("Write"),
              static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
    if (!SpeedButton_Write_6B->isChecked()) // released while the driver ran
        SetStatusText(0, TimeText() + QString::fromUtf8(kWriteOver));
}

void Iso6bPage::Action_LockByte_6BExecute(QObject*) {
    load6BTarget();
    const std::int32_t address = byteAddress6B(false); // an empty field fails before the question
    if (!widgets::MessageBoxes::confirm(window(), QString::fromUtf8(kLockQuestion)))
        return;
    fLastResult = LockByte_6B(&fReaderAddr, fTarget6BID.data(), address, &fTagError, PortHandle());
    AddCmdLog(QStringLiteral("LockByte_6B"), QStringLiteral("Lock"),
              static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
}

void Iso6bPage::Action_CheckLock_6BExecute(QObject*) {
    load6BTarget();
    const std::int32_t address = byteAddress6B(false);
    std::uint8_t lockState = 0xFF; // neither state, should the driver not answer one
    fLastResult = CheckLock_6B(&fReaderAddr, fTarget6BID.data(), address, &lockState, &fTagError,
                               PortHandle());
    AddCmdLog(QStringLiteral("CheckLock_6B"), QStringLiteral("Check Lock"),
              static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
    if (fLastResult != 0)
        return;
    if (const auto line = lockStateLine(lockState))
        SetStatusText(0, TimeText() + qs(*line));
}

void Iso6bPage::Button22Click(QObject*) {
    Memo_DataShow_6B->clear();
}

} // namespace vq::iso6b
