// The "18000-6B Test" page: its controls, events, timers and creation defaults, and the page-change
// rule of its loops.
#include "iso6b/iso6b_page.h"

#include "inventory/read_rules.h"
#include "iso6b/id_list_model.h"
#include "iso6b/query.h"
#include "widgets/action_list.h"
#include "widgets/builder.h"
#include "widgets/hex_key_filter.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vq::iso6b {

using namespace widgets::build;

Iso6bPage::Iso6bPage(widgets::PageServices& services, QWidget* parent)
    : Page(services, parent), binder_(this, services.handlerGuard(), services.actions()) {
    widgets::ActionList& actions = services.actions();
    actions.add(16, "Action_Inventroy_6B", 0, QStringLiteral("Query 6B Tag"));
    Action_Query_6B = actions.add(17, "Action_Query_6B", 0, QStringLiteral("Query"));
    Action_WriteData_6B = actions.add(18, "Action_WriteData_6B", 0, QStringLiteral("Write"));
    Action_ReadData_6B = actions.add(19, "Action_ReadData_6B", 0, QStringLiteral("Read"));
    Action_LockByte_6B = actions.add(20, "Action_LockByte_6B", 0, QStringLiteral("Lock"));
    Action_CheckLock_6B = actions.add(21, "Action_CheckLock_6B", 0, QStringLiteral("Check Lock"));
    actions.add(22, "Action_Query2_6B", 0, QStringLiteral("Query by Condition"));
    build();
    bindEvents();
    create();
}

void Iso6bPage::build() {
    QWidget* page = this;

    VQ_MAKE(GroupBox12, page);
    GroupBox12->setTitle(QStringLiteral("List ID of Tags"));
    VQ_MAKE(ListView_ID_6B, GroupBox12);
    ListView_ID_6BRows = new IdListModel(ListView_ID_6B);
    ListView_ID_6BRows->setObjectName(QStringLiteral("ListView_ID_6BRows"));
    ListView_ID_6B->setModel(ListView_ID_6BRows);
    // "ID" narrower than the 600 of the window definition, so that "Times" shows beside it in
    // this window's width; 16 digits take a third of it.
    setupReportTable(ListView_ID_6B, {40, 480, 80});
    (new QVBoxLayout(GroupBox12))->addWidget(ListView_ID_6B);

    VQ_MAKE(GroupBox19, page);
    GroupBox19->setTitle(QStringLiteral("Query Tag"));
    VQ_MAKE(SpeedButton_Query_6B, GroupBox19);
    setupSpeedButton(SpeedButton_Query_6B, QStringLiteral("Query by one"), 1);
    SpeedButton_Query_6B->setMinimumSize(110, 25);
    VQ_MAKE(Label27, GroupBox19);
    Label27->setText(QStringLiteral("Read Interval:"));
    VQ_MAKE(ComboBox_IntervalTime_6B, GroupBox19);
    setupCombo(ComboBox_IntervalTime_6B, {}, true);
    VQ_MAKE(Byone_6B, GroupBox19);
    Byone_6B->setText(QStringLiteral("Query by one"));
    VQ_MAKE(Bycondition_6B, GroupBox19);
    Bycondition_6B->setText(QStringLiteral("Query by Condition"));
    auto* query = new QGridLayout(GroupBox19);
    query->addWidget(Byone_6B, 0, 0);
    query->addWidget(Bycondition_6B, 1, 0);
    query->addWidget(Label27, 2, 0);
    query->addWidget(ComboBox_IntervalTime_6B, 3, 0);
    query->addWidget(SpeedButton_Query_6B, 4, 0);
    query->setRowStretch(5, 1);

    VQ_MAKE(GroupBox14, page);
    GroupBox14->setTitle(QStringLiteral("Query Tags by Condition"));
    VQ_MAKE(Same_6B, GroupBox14);
    Same_6B->setText(QStringLiteral("Equal Condition"));
    VQ_MAKE(Different_6B, GroupBox14);
    Different_6B->setText(QStringLiteral("Unequal Condition"));
    VQ_MAKE(Greater_6B, GroupBox14);
    Greater_6B->setText(QStringLiteral("Greater than Condition"));
    VQ_MAKE(Less_6B, GroupBox14);
    Less_6B->setText(QStringLiteral("Less than Condition"));
    VQ_MAKE(Label28, GroupBox14);
    Label28->setText(QStringLiteral("Address of Tag Data(0-223):"));
    VQ_MAKE(Edit_Query_StartAddress_6B, GroupBox14);
    setupEdit(Edit_Query_StartAddress_6B, QStringLiteral("0"), 3);
    VQ_MAKE(Label34, GroupBox14);
    Label34->setText(QStringLiteral("Condition(<=8 Hex Number):"));
    VQ_MAKE(Edit_ConditionContent_6B, GroupBox14);
    setupEdit(Edit_ConditionContent_6B, QStringLiteral("00"), static_cast<int>(kConditionDigits));
    auto* condition = new QGridLayout(GroupBox14);
    condition->addWidget(Same_6B, 0, 0);
    condition->addWidget(Different_6B, 0, 1);
    condition->addWidget(Greater_6B, 1, 0);
    condition->addWidget(Less_6B, 1, 1);
    condition->addWidget(Label28, 2, 0);
    condition->addWidget(Edit_Query_StartAddress_6B, 2, 1);
    condition->addWidget(Label34, 3, 0);
    condition->addWidget(Edit_ConditionContent_6B, 3, 1);

    VQ_MAKE(GroupBox13, page);
    GroupBox13->setTitle(
        QStringLiteral("Read and Write Data Block / Permanently Write  Protect Block of  byte"));
    VQ_MAKE(Label_ID1_6B, GroupBox13);
    Label_ID1_6B->setText(QStringLiteral("Tag ID:"));
    VQ_MAKE(ComboBox_ID1_6B, GroupBox13);
    setupCombo(ComboBox_ID1_6B, {});
    VQ_MAKE(Label30, GroupBox13);
    Label30->setText(QStringLiteral("Start/Protect Address\r\n(00-E9)(Hex):   "));
    VQ_MAKE(Edit_StartAddress_6B, GroupBox13);
    setupEdit(Edit_StartAddress_6B, QStringLiteral("00"), 2);
    VQ_MAKE(Label31, GroupBox13);
    Label31->setText(QStringLiteral("Length of Data:\r\n(1-32/Byte/D)      "));
    VQ_MAKE(Edit_Len_6B, GroupBox13);
    setupEdit(Edit_Len_6B, QStringLiteral("12"), 2);
    VQ_MAKE(Label29, GroupBox13);
    Label29->setText(QStringLiteral("Write Data (1-32 Byte/Hex):           "));
    VQ_MAKE(Edit_WriteData_6B, GroupBox13);
    setupEdit(Edit_WriteData_6B, QStringLiteral("0000"));
    VQ_MAKE(SpeedButton_Read_6B, GroupBox13);
    setupSpeedButton(SpeedButton_Read_6B, QStringLiteral("Read"), 5);
    VQ_MAKE(SpeedButton_Write_6B, GroupBox13);
    setupSpeedButton(SpeedButton_Write_6B, QStringLiteral("Write"), 5);
    VQ_MAKE(Button14, GroupBox13);
    Button14->setText(QStringLiteral("Permanently Write  Protect"));
    VQ_MAKE(Button15, GroupBox13);
    Button15->setText(QStringLiteral("Check Protect"));
    VQ_MAKE(Button22, GroupBox13);
    Button22->setText(QStringLiteral("Clear"));
    VQ_MAKE(Memo_DataShow_6B, GroupBox13);
    Memo_DataShow_6B->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One read, one line: up to 64 digits, scrolled sideways rather than broken.
    Memo_DataShow_6B->setLineWrapMode(QPlainTextEdit::NoWrap);
    VQ_MAKE(Button11, GroupBox13);
    Button11->setText(QStringLiteral("Read"));
    Button11->hide();
    VQ_MAKE(Button12, GroupBox13);
    Button12->setText(QStringLiteral("Write"));
    Button12->hide();
    auto* bytes = new QGridLayout(GroupBox13);
    bytes->addWidget(Label_ID1_6B, 0, 0);
    bytes->addWidget(ComboBox_ID1_6B, 0, 1, 1, 2);
    bytes->addWidget(Label30, 1, 0);
    bytes->addWidget(Edit_StartAddress_6B, 1, 1);
    bytes->addWidget(Label31, 2, 0);
    bytes->addWidget(Edit_Len_6B, 2, 1);
    bytes->addWidget(Label29, 3, 0);
    bytes->addWidget(Edit_WriteData_6B, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout();
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton_Read_6B, SpeedButton_Write_6B,
                                                      Button14, Button15, Button22})
        buttons->addWidget(w);
    buttons->addStretch(1);
    bytes->addLayout(buttons, 4, 0, 1, 4);
    bytes->addWidget(Memo_DataShow_6B, 0, 3, 4, 1);
    bytes->setColumnStretch(3, 1);
    // The fields keep the width their texts need; the memo takes the rest.
    ComboBox_ID1_6B->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox_ID1_6B->setMinimumContentsLength(17);
    Edit_StartAddress_6B->setMaximumWidth(60);
    Edit_Len_6B->setMaximumWidth(60);
    Edit_WriteData_6B->setMaximumWidth(200);

    auto* top = new QHBoxLayout();
    top->addWidget(GroupBox19);
    top->addWidget(GroupBox14, 1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(GroupBox12, 1);
    pageLayout->addLayout(top);
    pageLayout->addWidget(GroupBox13);

    widgets::ActionList& actions = services().actions();
    actions.link(Button14, Action_LockByte_6B);
    actions.link(Button15, Action_CheckLock_6B);
    actions.link(Button11, Action_ReadData_6B);
    actions.link(Button12, Action_WriteData_6B);

    (new widgets::HexKeyFilter(services().handlerGuard(), this))
        ->install({Edit_WriteData_6B, Edit_StartAddress_6B, Edit_Len_6B, Edit_Query_StartAddress_6B,
                   Edit_ConditionContent_6B});

    const auto timer = [this](QTimer*& member, const char* name, int intervalMs) {
        member = new QTimer(this);
        member->setObjectName(QString::fromLatin1(name));
        member->setInterval(intervalMs);
    };
    timer(Timer_Test_6B, "Timer_Test_6B", 50);
    timer(Timer_6B_ReadWrite, "Timer_6B_ReadWrite", 200);
}

void Iso6bPage::bindEvents() {
    using P = Iso6bPage;
    Events& on = binder_;
    on.onExecute(Action_Query_6B, &P::Action_Query_6BExecute);
    on.onClick(SpeedButton_Query_6B, &P::Action_Query_6BExecute);
    on.onChange(ComboBox_IntervalTime_6B, &P::ComboBox_IntervalTime_6BChange);
    on.onTimer(Timer_Test_6B, &P::Timer_G2_Timer);
    on.onUpdate(Action_CheckLock_6B, &P::Action_CheckLock_6BUpdate);

    on.onClick(SpeedButton_Read_6B, &P::SpeedButton_ReadWrite_6BClick);
    on.onClick(SpeedButton_Write_6B, &P::SpeedButton_ReadWrite_6BClick);
    on.onTimer(Timer_6B_ReadWrite, &P::Timer_6B_ReadWriteTimer);
    on.onExecute(Action_LockByte_6B, &P::Action_LockByte_6BExecute);
    on.onExecute(Action_CheckLock_6B, &P::Action_CheckLock_6BExecute);
    on.onClick(Button22, &P::Button22Click);
}

void Iso6bPage::create() {
    for (int i = 0; i < inventory::kIntervalItems; ++i)
        ComboBox_IntervalTime_6B->addItem(QStringLiteral("%1ms").arg(inventory::intervalItemMs(i)));
    ComboBox_IntervalTime_6B->setCurrentIndex(1);
    Byone_6B->setChecked(true);
    Different_6B->setChecked(true);
    Timer_Test_6B->stop();
    Timer_6B_ReadWrite->stop();
}

void Iso6bPage::operatorChangedPage(const widgets::PageChange& change) {
    if (!change.firstPageShown) {
        Timer_6B_ReadWrite->stop();
        SpeedButton_Write_6B->setChecked(false);
        SpeedButton_Read_6B->setChecked(false);
    }
    if (change.shown != this) {
        Timer_Test_6B->stop();
        SpeedButton_Query_6B->setChecked(false);
    }
}

} // namespace vq::iso6b
