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
#include "ui/fUHFReaderdemomain.h"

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

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace

void TfrmUHFReaderdemomain::SpeedButton_ReadWrite_6BClick(QObject* Sender) {
    const vq::iso6b::LoopDecision decision = vq::iso6b::byteLoopDecision(
        SpeedButton_Read_6B->isChecked(), SpeedButton_Write_6B->isChecked(),
        latin1(Edit_WriteData_6B->text()), latin1(Edit_StartAddress_6B->text()),
        latin1(Edit_Len_6B->text()));
    switch (decision.step) {
    case vq::iso6b::LoopStep::RaiseWrite:
        vq::widgets::MessageBoxes::information(this, qs(decision.message));
        SpeedButton_Write_6B->setChecked(false);
        return;
    case vq::iso6b::LoopStep::RaiseBoth:
        vq::widgets::MessageBoxes::information(this, qs(decision.message));
        SpeedButton_Read_6B->setChecked(false);
        SpeedButton_Write_6B->setChecked(false);
        return;
    case vq::iso6b::LoopStep::Start:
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
    case vq::iso6b::LoopStep::Stop:
        if (Sender == SpeedButton_Read_6B)
            SetStatusText(0, TimeText() + QString::fromUtf8(vq::iso6b::kReadOver));
        else if (Sender == SpeedButton_Write_6B)
            SetStatusText(0, TimeText() + QString::fromUtf8(vq::iso6b::kWriteOver));
        Timer_6B_ReadWrite->stop();
        return;
    }
}

void TfrmUHFReaderdemomain::Timer_6B_ReadWriteTimer(QObject*) {
    runPollTick(f6BReadWriteBusy, [this] { return readOrWriteOnce(); });
}

TfrmUHFReaderdemomain::TickEnd TfrmUHFReaderdemomain::readOrWriteOnce() {
    if (SpeedButton_Read_6B->isChecked())
        readBytesOnce();
    // Also after a read: "Write" may have been pressed while the read waited on the driver.
    if (SpeedButton_Write_6B->isChecked())
        writeBytesOnce();
    return TickEnd::CloseCheck;
}

void TfrmUHFReaderdemomain::stopByteLoop() {
    SpeedButton_Read_6B->setChecked(false);
    SpeedButton_Write_6B->setChecked(false);
    Timer_6B_ReadWrite->stop();
}

void TfrmUHFReaderdemomain::load6BTarget() {
    getCharStr(ComboBox_ID1_6B->currentText(), fTarget6BID);
}

std::int32_t TfrmUHFReaderdemomain::byteAddress6B(bool inLoop) {
    try {
        return HexToInt(Edit_StartAddress_6B->text());
    } catch (const vq::ConvertError&) {
        if (inLoop)
            stopByteLoop();
        throw;
    }
}

void TfrmUHFReaderdemomain::readBytesOnce() {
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

    std::array<std::uint8_t, vq::iso6b::kReadBufferSize> data{};
    fLastResult = ReadCard_6B(&fReaderAddr, fTarget6BID.data(), address, count, data.data(),
                              &fTagError, PortHandle());
    if (fLastResult == 0)
        Memo_DataShow_6B->appendPlainText(
            qs(vq::iso6b::memoLine(std::span<const std::uint8_t>(data.data(), count))));
    AddCmdLog(QStringLiteral("ReadCard"), QStringLiteral("Read"),
              static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
    if (!SpeedButton_Read_6B->isChecked()) // released while the driver ran
        SetStatusText(0, TimeText() + QString::fromUtf8(vq::iso6b::kReadOver));
}

void TfrmUHFReaderdemomain::writeBytesOnce() {
    load6BTarget();
    const std::int32_t address = byteAddress6B(true);
    const std::string text = latin1(Edit_WriteData_6B->text());
    if (const auto problem = vq::iso6b::writeDataProblem(text)) {
        // Raised before the box, so no write runs behind it.
        stopByteLoop();
        vq::widgets::MessageBoxes::information(this, qs(*problem));
        return;
    }
    vq::iso6b::WriteData data = vq::iso6b::writeDataBytes(text);
    std::int32_t written = 0;
    fLastResult = WriteCard_6B(&fReaderAddr, fTarget6BID.data(), address, data.bytes.data(),
                               data.count, &written, &fTagError, PortHandle());
    AddCmdLog(QStringLiteral("WriteCard"), QStringLiteral("Write"),
              static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
    if (!SpeedButton_Write_6B->isChecked()) // released while the driver ran
        SetStatusText(0, TimeText() + QString::fromUtf8(vq::iso6b::kWriteOver));
}

void TfrmUHFReaderdemomain::Action_LockByte_6BExecute(QObject*) {
    load6BTarget();
    const std::int32_t address = byteAddress6B(false); // an empty field fails before the question
    if (!vq::widgets::MessageBoxes::confirm(this, QString::fromUtf8(vq::iso6b::kLockQuestion)))
        return;
    fLastResult = LockByte_6B(&fReaderAddr, fTarget6BID.data(), address, &fTagError, PortHandle());
    AddCmdLog(QStringLiteral("LockByte_6B"), QStringLiteral("Lock"),
              static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
}

void TfrmUHFReaderdemomain::Action_CheckLock_6BExecute(QObject*) {
    load6BTarget();
    const std::int32_t address = byteAddress6B(false);
    std::uint8_t lockState = 0xFF; // neither state, should the driver not answer one
    fLastResult = CheckLock_6B(&fReaderAddr, fTarget6BID.data(), address, &lockState, &fTagError,
                               PortHandle());
    AddCmdLog(QStringLiteral("CheckLock_6B"), QStringLiteral("Check Lock"),
              static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
    if (fLastResult != 0)
        return;
    if (const auto line = vq::iso6b::lockStateLine(lockState))
        SetStatusText(0, TimeText() + qs(*line));
}

void TfrmUHFReaderdemomain::Button22Click(QObject*) {
    Memo_DataShow_6B->clear();
}
