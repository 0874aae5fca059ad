// The tag memory read loop: the "Read" toggle and one read per tick of Timer_G2_Read. With the
// start-up fields it reads 12 TID words of the tag the inventory reported last and shows the
// value of TID bytes 7 to 10 in "Tags read" and "Last Tag Read:".
//
// Where a field would make the read unsafe or meaningless, nothing is sent:
// - a word count outside 0..120 (the data buffer holds 120 words) stops the loop with one
//   message: at the start check, or in the tick if the count changes while the loop runs;
// - a target EPC longer than 36 bytes skips that read and says so on the status line; the loop
//   goes on, since the next inventory usually selects another tag;
// - a field that is no number for its conversion ends the tick; the timer's handler guard
//   reports it once, and the loop retries every tick.
// A successful read of fewer than 7 bytes has no value to show: no memo line, and the status
// line says why.
#include "tag_access/tag_access_page.h"

#include "driver/UHFReader_DLL_Head.h"
#include "log/UHFReader_Head.h"
#include "log/convert.h"
#include "reads/tool_read_log.h"
#include "tag_access/read_checks.h"
#include "tag_access/tag_access.h"
#include "tag_access/tid_value.h"
#include "widgets/message_boxes.h"
#include "widgets/read_tags_link.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace vq::tag_access {

namespace {

constexpr std::size_t kReadBufferSize = kTagDataBufferBytes;
constexpr const char* kReadPrefix = " \"Read\" ";
constexpr const char* kNoValueStatus = "no value: fewer than 7 bytes read";

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A word count the buffer cannot take. A text that is no decimal number is left to the tick,
// whose conversion reports it.
std::optional<std::string> wordCountTextProblem(const QString& text) {
    try {
        return wordCountProblem(vq::StrToInt(text.toStdString()));
    } catch (const vq::ConvertError&) {
        return std::nullopt;
    }
}

} // namespace

void TagAccessPage::refuseReading(const QString& message) {
    SpeedButton_Read_G2->setChecked(false);
    Timer_G2_Read->stop();
    widgets::MessageBoxes::information(window(), message);
}

void TagAccessPage::showReadValue(const QString& value) {
    services().model<widgets::ReadTagsLink>().showValue(value);
}

widgets::TickEnd TagAccessPage::readTagMemoryOnce() {
    if (!GetMaskSettings())
        return TickEnd::WithoutCloseCheck;
    const QString target = ComboBox_EPC2->currentText();
    if (const auto problem = targetEpcProblem(target.toStdString())) {
        SetStatusText(0, TimeText() + QLatin1String(kReadPrefix) + qs(*problem));
        return TickEnd::CloseCheck;
    }
    const std::uint8_t epcLength = LoadTargetTag(target, Edit_AccessCode2->text());
    const auto wordPtr = static_cast<std::uint8_t>(HexToInt(Edit_WordPtr->text()) & 0xFF);
    const std::int32_t wordCount = StrToInt(Edit_Len->text());
    const std::uint8_t bank = bankFromButtons(C_Reserve->isChecked(), C_EPC->isChecked(),
                                              C_TID->isChecked(), C_User->isChecked());
    if (const auto problem = wordCountProblem(wordCount)) {
        refuseReading(qs(*problem));
        return TickEnd::CloseCheck;
    }

    std::array<std::uint8_t, kReadBufferSize> data{};
    fLastResult =
        ReadCard_G2(&fReaderAddr, fTargetEPC.data(), bank, wordPtr,
                    static_cast<std::uint8_t>(wordCount & 0xFF), fAccessPwd.data(), fMaskAddr,
                    fMaskLen, fMaskEnabled, data.data(), epcLength, &fTagError, PortHandle());

    bool noValue = false;
    if (fLastResult == 0) {
        if (const auto value = tidValueText(data, wordCount)) {
            showReadValue(qs(*value));
            if (reads::ToolReadLog* log = services().readLog())
                log->tidRead(std::chrono::system_clock::now(), PortHandle(), target.toStdString(),
                             *value);
        } else
            noValue = true;
    }
    if (fTagError != -1) {
        const std::string text = vq::TagErrorCodeText(static_cast<std::uint8_t>(fTagError));
        SetStatusText(0, TimeText() + qs(readTagErrorStatus(fTagError, text)));
        fTagError = -1;
    } else {
        AddCmdLog(QStringLiteral("ReadData"), QStringLiteral("Read"),
                  static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
        if (noValue)
            SetStatusText(0,
                          TimeText() + QLatin1String(kReadPrefix) + QLatin1String(kNoValueStatus));
    }
    if (!SpeedButton_Read_G2->isChecked()) // released while the driver ran
        SetStatusText(0, TimeText() + QLatin1String(kReadOverStatus));
    return TickEnd::CloseCheck;
}

void TagAccessPage::SpeedButton_Read_G2Click(QObject*) {
    if (!SpeedButton_Read_G2->isChecked()) {
        Timer_G2_Read->stop();
        SetStatusText(0, TimeText() + QLatin1String(kReadOverStatus));
        return;
    }
    // One byte per character, so that the length checks count characters also in pasted text.
    std::optional<std::string> problem = readStartProblem(
        Edit_AccessCode2->text().toLatin1().toStdString(),
        Edit_WordPtr->text().toLatin1().toStdString(), Edit_Len->text().toLatin1().toStdString());
    if (!problem)
        problem = wordCountTextProblem(Edit_Len->text());
    if (problem) {
        SpeedButton_Read_G2->setChecked(false);
        widgets::MessageBoxes::information(window(), qs(*problem));
        return; // the timer keeps whatever state it had
    }
    Timer_G2_Read->start();
}

void TagAccessPage::Timer_G2_ReadTimer(QObject*) {
    runPollTick(fReadBusy, [this] {
        return SpeedButton_Read_G2->isChecked() ? readTagMemoryOnce() : TickEnd::CloseCheck;
    });
}

} // namespace vq::tag_access
