// The 18000-6B query loop of the main window: start and stop, interval, one query per tick of
// Timer_Test_6B, the ID list with ComboBox_ID1_6B, and the page's enabling rule.
//
// A start address that is no decimal number can never work while the loop runs, since its field
// is locked then: in mode "Query by Condition" it is refused at the start with the conversion
// report. If the mode is switched to "Query by Condition" while the loop runs and the field does
// not convert, each tick fails before anything is sent; the timer's handler guard reports that
// once, and switching back to "Query by one" brings the loop back.
#include "iso6b/iso6b_page.h"

#include "driver/UHFReader_DLL_Head.h"
#include "iso6b/enabling.h"
#include "iso6b/id_list_model.h"
#include "iso6b/query.h"
#include "log/convert.h"
#include "reads/tool_read_log.h"
#include "widgets/message_boxes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <chrono>
#include <span>
#include <string>
#include <vector>

namespace vq::iso6b {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// One byte per character, so that lengths count characters also in pasted text.
std::string latin1(const QString& text) {
    return text.toLatin1().toStdString();
}

// Enters the IDs of one answer into the list (new rows in one go, only the counts that moved
// redrawn) and appends the new ones to ComboBox_ID1_6B, whose item 0, the first ID found since
// the start, becomes the target. With --log the IDs go to the log as well.
void enterIds(IdListModel& rows, QComboBox& targets, std::span<const TagId> ids,
              vq::reads::ToolReadLog* log, std::int32_t port) {
    if (ids.empty())
        return;
    if (log) {
        std::vector<std::string> logged;
        for (const TagId& id : ids)
            logged.push_back(idText(id));
        log->iso6bTick(std::chrono::system_clock::now(), port, logged);
    }
    const EnterResult changes = rows.enter(ids);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(changes.newRows.size()));
    for (const std::size_t r : changes.newRows)
        texts << qs(rows.list().idText(r));
    targets.addItems(texts);
    targets.setCurrentIndex(0);
}

} // namespace

void Iso6bPage::Action_Query_6BExecute(QObject*) {
    if (!SpeedButton_Query_6B->isChecked()) {
        AddCmdLog(QStringLiteral("Inventory"), QStringLiteral("Exit query"), 0, -1);
        Timer_Test_6B->stop();
        return; // rows and list items stay until the next start
    }
    const bool byCondition = Bycondition_6B->isChecked();
    if (const auto problem =
            queryStartProblem(byCondition, latin1(Edit_Query_StartAddress_6B->text()),
                              latin1(Edit_ConditionContent_6B->text()))) {
        widgets::MessageBoxes::information(window(), qs(*problem));
        SpeedButton_Query_6B->setChecked(false);
        return;
    }
    if (byCondition) {
        try {
            StrToInt(Edit_Query_StartAddress_6B->text());
        } catch (const vq::ConvertError&) {
            SpeedButton_Query_6B->setChecked(false);
            throw; // the handler guard shows the conversion report
        }
    }
    Timer_Test_6B->start();
    ListView_ID_6BRows->clear();
    ComboBox_ID1_6B->clear(); // items and shown text
}

void Iso6bPage::ComboBox_IntervalTime_6BChange(QObject*) {
    // Typed text counts as the item it spells, if any; the pick of an item is its own text.
    const int index = ComboBox_IntervalTime_6B->findText(ComboBox_IntervalTime_6B->currentText(),
                                                         Qt::MatchFixedString);
    Timer_Test_6B->setInterval(queryIntervalMs(index));
}

void Iso6bPage::Timer_G2_Timer(QObject*) {
    Action_Inventory_6BExecute();
}

void Iso6bPage::Action_Inventory_6BExecute() {
    // A tick from a message loop nested inside the running query does nothing.
    runPollTick(f6BQueryBusy, [this] { return queryOnce(); });
}

widgets::TickEnd Iso6bPage::queryOnce() {
    if (Byone_6B->isChecked()) {
        std::array<std::uint8_t, kIdBytes> buffer{};
        fLastResult = Inventory_6B(&fReaderAddr, buffer.data(), PortHandle());
        if (const auto id = idOfSingleAnswer(fLastResult, buffer))
            enterIds(*ListView_ID_6BRows, *ComboBox_ID1_6B, std::span(&*id, 1),
                     services().readLog(), PortHandle());
    } else if (Bycondition_6B->isChecked()) {
        const std::uint8_t code = conditionCode(Same_6B->isChecked(), Different_6B->isChecked(),
                                                Greater_6B->isChecked(), Less_6B->isChecked());
        Condition condition = conditionFromText(latin1(Edit_ConditionContent_6B->text()));
        const std::int32_t startAddress = StrToInt(Edit_Query_StartAddress_6B->text());
        std::array<std::uint8_t, kIdListBufferSize> list{};
        std::int32_t idCount = 0;
        fLastResult = inventory2_6B(&fReaderAddr, code, startAddress, condition.mask,
                                    condition.content.data(), list.data(), &idCount, PortHandle());
        enterIds(*ListView_ID_6BRows, *ComboBox_ID1_6B,
                 idsOfConditionAnswer(fLastResult, list, idCount), services().readLog(),
                 PortHandle());
    }

    // A release or a page change while the driver ran stopped the timer: nothing is reported.
    if (!Timer_Test_6B->isActive())
        return widgets::TickEnd::CloseCheck;
    const QueryReport report = queryReport(Bycondition_6B->isChecked(), fLastResult);
    if (report.logCaption)
        AddCmdLog(QStringLiteral("Inventory"), qs(*report.logCaption),
                  static_cast<std::uint8_t>(fLastResult & 0xFF), -1);
    if (report.ownLine)
        SetStatusText(0, TimeText() + qs(*report.ownLine));
    return widgets::TickEnd::CloseCheck;
}

void Iso6bPage::Action_CheckLock_6BUpdate(QObject*) {
    const PageEnabling e = pageEnabling({
        .portReady = services().connection().fComReady(),
        .querying = SpeedButton_Query_6B->isChecked(),
        .reading = SpeedButton_Read_6B->isChecked(),
        .writing = SpeedButton_Write_6B->isChecked(),
        .byCondition = Bycondition_6B->isChecked(),
        .idChosen = !ComboBox_ID1_6B->currentText().isEmpty(),
        .byOne = Byone_6B->isChecked(),
    });
    SpeedButton_Query_6B->setEnabled(e.queryButton);
    ComboBox_IntervalTime_6B->setEnabled(e.intervalList);
    SpeedButton_Query_6B->setText(qs(e.queryCaption));
    for (QWidget* c : std::initializer_list<QWidget*>{
             GroupBox14, Label34, Label28, Edit_Query_StartAddress_6B, Edit_ConditionContent_6B,
             Less_6B, Different_6B, Same_6B, Greater_6B})
        c->setEnabled(e.conditionGroup);
    // Memo and "Clear" take the group's new state from the rule, not from GroupBox13, which Qt
    // reports disabled whenever the page is.
    for (QWidget* c : std::initializer_list<QWidget*>{GroupBox13, Memo_DataShow_6B, Button22})
        c->setEnabled(e.byteGroup);
    SpeedButton_Read_6B->setEnabled(e.readButton);
    SpeedButton_Write_6B->setEnabled(e.writeButton);
    // The "Tag ID:" label follows its list.
    for (QWidget* c : std::initializer_list<QWidget*>{
             Label29, Label30, Label31, ComboBox_ID1_6B, Label_ID1_6B, Edit_WriteData_6B,
             Edit_StartAddress_6B, Edit_Len_6B, Button14, Button15})
        c->setEnabled(e.byteFields);
}

} // namespace vq::iso6b
