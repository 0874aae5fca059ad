// TabSheet2 (tab hidden): its controls, events, timers and creation defaults, its EPC lists of
// the tags seen, and the page-change rule of its loops. The page is taller than the window, so
// its groups sit in a scroll area.
#include "tag_access/tag_access_page.h"

#include "inventory/read_rules.h"
#include "widgets/action_list.h"
#include "widgets/builder.h"
#include "widgets/hex_key_filter.h"
#include "widgets/look.h"
#include "widgets/read_tags_link.h"
#include "widgets/tags_seen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vq::tag_access {

using namespace widgets::build;

namespace {

const QString kEightZeros = QStringLiteral("00000000");

// Rows of label + field in a group box, then whatever the caller adds below.
class Form {
public:
    // The grid belongs to the box through Qt's parent link, so a Form can be a short-lived local
    // or even a temporary, as for GroupBox17. The box must not have a layout yet. Column 1 takes
    // the spare width, which leaves the labels narrow and lets the fields grow.
    explicit Form(QGroupBox* box) : grid_(new QGridLayout(box)) {
        grid_->setVerticalSpacing(4);
        grid_->setColumnStretch(1, 1);
    }
    // Label and field share one grid row: row_ moves on only with the second addWidget, so the
    // label has to be placed first.
    void row(QLabel* label, const QString& caption, QWidget* field) {
        label->setText(caption);
        grid_->addWidget(label, row_, 0);
        grid_->addWidget(field, row_++, 1);
    }
    void wide(QWidget* widget) { grid_->addWidget(widget, row_++, 0, 1, 2); }
    // The grid takes ownership of the layout, so it must come without a parent, as rowOf returns
    // it.
    void wide(QLayout* layout) { grid_->addLayout(layout, row_++, 0, 1, 2); }

private:
    QGridLayout* grid_;
    int row_ = 0;
};

// The row has no parent when it is returned; the caller has to add it to a layout, which then owns
// it. The closing stretch keeps the widgets together at the left.
QHBoxLayout* rowOf(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

// Unlike rowOf, this installs the layout on the box at once, so the box must have no layout of its
// own yet.
QVBoxLayout* columnOf(QWidget* box, std::initializer_list<QWidget*> widgets) {
    auto* column = new QVBoxLayout(box);
    column->setSpacing(1);
    for (QWidget* w : widgets)
        column->addWidget(w);
    return column;
}

} // namespace

// The order of the steps matters. The actions come first, because build() links buttons to them
// and bindEvents() binds their handlers. The controls and timers have to exist before anything is
// bound to them, and create() comes last because it fills the lists, ticks the default buttons and
// stops the timers that build() has made.
TagAccessPage::TagAccessPage(widgets::PageServices& services, QWidget* parent)
    : Page(services, parent), binder_(this, services.handlerGuard(), services.actions()) {
    widgets::ActionList& actions = services.actions();
    // The member is taken by reference, so each call fills the page's own pointer. The pointers
    // are unusable until these calls have run.
    const auto action = [&actions](QAction*& member, int place, const char* name,
                                   const char* caption) {
        member = actions.add(place, name, 0, QString::fromLatin1(caption));
    };
    action(Action_ShowOrChangeData, 13, "Action_ShowOrChangeData", "Read/Write Data");
    // Not "Set Protect": the read-protection button beside it on the same page carries that.
    action(Action_SetProtectState, 14, "Action_SetProtectState", "Set Lock");
    action(Action_DestroyCard, 15, "Action_DestroyCard", "Kill Tag");
    action(Action_ShowOrChangeData_write, 23, "Action_ShowOrChangeData_write", "Write");
    action(Action_ShowOrChangeData_BlockErase, 24, "Action_ShowOrChangeData_BlockErase",
           "Block Erase");
    action(Action_SetReadProtect_G2, 25, "Action_SetReadProtect_G2", "Set Protect");
    action(Action_RemoveReadProtect_G2, 26, "Action_RemoveReadProtect_G2", "Reset Protect");
    action(Action_SetMultiReadProtect_G2, 27, "Action_SetMultiReadProtect_G2",
           "Set Protect(no EPC)");
    action(Action_CheckReadProtected_G2, 28, "Action_CheckReadProtected_G2", "Check Protect");
    action(Action_SetEASAlarm_G2, 29, "Action_SetEASAlarm_G2", "Set Alarm");
    // No button is linked to this action in build(). SpeedButton_CheckAlarm_G2 is bound to the
    // same handler directly, because it is a toggle that has to stay down while its loop runs.
    action(Action_CheckEASAlarm_G2, 30, "Action_CheckEASAlarm_G2", "Check Alarm");
    action(Action_LockUserBlock_G2, 31, "Action_LockUserBlock_G2", "Lock");
    action(Action_WriteEPC_G2, 32, "Action_WriteEPC_G2", "Write EPC");
    build();
    bindEvents();
    bindTagsSeen();
    create();
}

// Makes the controls group by group, then places the finished groups in rows, links buttons to
// actions, installs the key filter and sets up the timers. Lists stay empty here: create() fills
// the interval and block lists, and the EPC lists follow the inventory. The key filter does not
// replace the checks in the handlers, which still have to cope with pasted text.
void TagAccessPage::build() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("TabSheet2Scroll"));
    // Lets the content follow the width of the scroll area. With the horizontal bar switched off,
    // a content of fixed width could be cut off with no way to reach the rest.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("TabSheet2Content"));
    scroll->setWidget(content);
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroll);
    // Groups are made as children of the scrolled content, not of the page itself, so that they
    // move with the scroll bar.
    QWidget* page = content;

    // Query interval of the inventory loop.
    VQ_MAKE(GroupBox17, page);
    GroupBox17->setTitle(QStringLiteral("Query Tag"));
    VQ_MAKE(Label25, GroupBox17);
    VQ_MAKE(ComboBox_IntervalTime, GroupBox17);
    setupCombo(ComboBox_IntervalTime, {}, true);
    Form(GroupBox17).row(Label25, QStringLiteral("Read Interval:"), ComboBox_IntervalTime);

    // Memory read, write, block write and block erase.
    VQ_MAKE(GroupBox_ReadWrite, page);
    GroupBox_ReadWrite->setTitle(QStringLiteral("Read Data / Write Data / Block Erase"));
    QGroupBox* rw = GroupBox_ReadWrite;
    // The four bank buttons get a box of their own, so that Qt keeps them exclusive among
    // themselves. bankFromButtons turns the ticked one into bank 0 to 3.
    VQ_MAKE(GroupBox6, rw);
    VQ_MAKE(C_Reserve, GroupBox6);
    C_Reserve->setText(QStringLiteral("Password"));
    VQ_MAKE(C_EPC, GroupBox6);
    C_EPC->setText(QStringLiteral("EPC"));
    VQ_MAKE(C_TID, GroupBox6);
    C_TID->setText(QStringLiteral("TID"));
    VQ_MAKE(C_User, GroupBox6);
    C_User->setText(QStringLiteral("User"));
    auto* banks = new QHBoxLayout(GroupBox6);
    for (QWidget* w : {C_Reserve, C_EPC, C_TID, C_User})
        banks->addWidget(w);
    VQ_MAKE(Label_EPC2, rw);
    VQ_MAKE(ComboBox_EPC2, rw);
    setupCombo(ComboBox_EPC2, {});
    VQ_MAKE(Label19, rw);
    VQ_MAKE(Edit_WordPtr, rw);
    // Two hex digits reach at most FF, or 255, which is the most a one-byte word address can
    // carry.
    setupEdit(Edit_WordPtr, QStringLiteral("00"), 2);
    VQ_MAKE(Label20, rw);
    VQ_MAKE(Edit_Len, rw);
    // Read and block erase share this field but not its limit: a read takes up to 120 words, an
    // erase up to 16. The default of 12 passes both checks and makes a read of 24 bytes, enough
    // for the TID bytes 7 to 10 that the read loop shows.
    setupEdit(Edit_Len, QStringLiteral("12"), 3);
    VQ_MAKE(Label9, rw);
    VQ_MAKE(Edit_AccessCode2, rw);
    setupEdit(Edit_AccessCode2, kEightZeros, 8);
    VQ_MAKE(Label18, rw);
    VQ_MAKE(Edit_WriteData, rw);
    // One word as the default, which writeDataProblem accepts. No length is given here, unlike for
    // the fields above; data beyond the byte count's range is refused when a write starts.
    setupEdit(Edit_WriteData, QStringLiteral("0000"));
    VQ_MAKE(SpeedButton_Read_G2, rw);
    setupSpeedButton(SpeedButton_Read_G2, QStringLiteral("Read"), 5);
    SpeedButton_Read_G2->setMinimumWidth(50);
    VQ_MAKE(Button_DataWrite, rw);
    VQ_MAKE(Button_writeblock, rw);
    // "Block Write" and "Clear" get their text here because they have no action. The write and
    // erase buttons get none here and are linked to their actions at the end of build().
    Button_writeblock->setText(QStringLiteral("Block Write"));
    VQ_MAKE(Button_BlockErase, rw);
    VQ_MAKE(Button16, rw);
    Button16->setText(QStringLiteral("Clear"));
    Form memory(rw);
    memory.wide(GroupBox6);
    memory.row(Label_EPC2, QStringLiteral("EPC:"), ComboBox_EPC2);
    memory.row(Label19, QStringLiteral("Address of Tag Data(Word/Hex):"), Edit_WordPtr);
    memory.row(Label20, QStringLiteral("Length of Data(Read/Block Erase)\r\n(0-120/Word/D):"),
               Edit_Len);
    memory.row(Label9, QStringLiteral("Access Password (8 Hex):"), Edit_AccessCode2);
    memory.row(Label18, QStringLiteral("Write Data (Hex):"), Edit_WriteData);
    memory.wide(rowOf(
        {SpeedButton_Read_G2, Button_DataWrite, Button_writeblock, Button_BlockErase, Button16}));

    // EPC mask of the operations on a chosen tag.
    VQ_MAKE(GroupBox29, page);
    GroupBox29->setTitle(QStringLiteral("EPC Mask Enabled"));
    VQ_MAKE(CheckBox1, GroupBox29);
    CheckBox1->setText(QStringLiteral("Enabled"));
    VQ_MAKE(Label42, GroupBox29);
    Label42->setText(QStringLiteral("Maskadr:"));
    VQ_MAKE(Edit2, GroupBox29);
    // Both mask fields start filled, because an empty one makes an operation on a chosen tag end
    // quietly without sending.
    setupEdit(Edit2, QStringLiteral("00"));
    VQ_MAKE(Label43, GroupBox29);
    Label43->setText(QStringLiteral("MaskLen:"));
    VQ_MAKE(Edit3, GroupBox29);
    setupEdit(Edit3, QStringLiteral("00"));
    auto* mask = new QHBoxLayout(GroupBox29);
    // The casts are needed: a range-for over a braced list must deduce a single element type, and
    // this one mixes check box, labels and line edits. The loops over radio buttons need none,
    // since their elements have the same type.
    for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(Label42),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Label43),
                       static_cast<QWidget*>(Edit3)})
        mask->addWidget(w);

    // Lock of passwords and banks.
    VQ_MAKE(GroupBox5, page);
    GroupBox5->setTitle(QStringLiteral("Set Protect For Reading Or Writing"));
    VQ_MAKE(Label_EPC1, GroupBox5);
    VQ_MAKE(ComboBox_EPC1, GroupBox5);
    setupCombo(ComboBox_EPC1, {});
    VQ_MAKE(GroupBox1, GroupBox5);
    VQ_MAKE(P_Reserve, GroupBox1);
    P_Reserve->setText(QStringLiteral("Password"));
    VQ_MAKE(P_EPC, GroupBox1);
    P_EPC->setText(QStringLiteral("EPC"));
    VQ_MAKE(P_TID, GroupBox1);
    P_TID->setText(QStringLiteral("TID"));
    VQ_MAKE(P_User, GroupBox1);
    P_User->setText(QStringLiteral("User"));
    auto* areas = new QHBoxLayout(GroupBox1);
    for (QWidget* w : {P_Reserve, P_EPC, P_TID, P_User})
        areas->addWidget(w);
    VQ_MAKE(GroupBox16, GroupBox5);
    GroupBox16->setTitle(QStringLiteral("Lock of Password"));
    VQ_MAKE(GroupBox4, GroupBox16);
    VQ_MAKE(DestroyCode, GroupBox4);
    // This choice matters only while "Password" is ticked in GroupBox1; lockAreaCode ignores it
    // for the banks.
    DestroyCode->setText(QStringLiteral("Kill Password"));
    VQ_MAKE(AccessCode, GroupBox4);
    AccessCode->setText(QStringLiteral("Access Password"));
    auto* which = new QHBoxLayout(GroupBox4);
    which->addWidget(DestroyCode);
    which->addWidget(AccessCode);
    VQ_MAKE(NoProect, GroupBox16);
    NoProect->setText(QStringLiteral("Readable and  writeable from any state"));
    VQ_MAKE(Proect, GroupBox16);
    Proect->setText(QStringLiteral("Readable and writeable from the secured state"));
    VQ_MAKE(Always, GroupBox16);
    Always->setText(QStringLiteral("Permanently readable and writeable"));
    VQ_MAKE(AlwaysNot, GroupBox16);
    AlwaysNot->setText(QStringLiteral("Never readable and writeable"));
    columnOf(GroupBox16, {GroupBox4, NoProect, Proect, Always, AlwaysNot});
    // Qt makes radio buttons exclusive over all buttons below their parent, nested ones included:
    // without a group of their own the levels would trade places with the password choice of
    // GroupBox4 rather than with one another.
    auto* passwordLevels = new QButtonGroup(GroupBox16);
    for (QRadioButton* level : {NoProect, Proect, Always, AlwaysNot})
        passwordLevels->addButton(level);
    VQ_MAKE(GroupBox18, GroupBox5);
    GroupBox18->setTitle(QStringLiteral("Lock of EPC TID and User Bank"));
    VQ_MAKE(NoProect2, GroupBox18);
    NoProect2->setText(QStringLiteral("Writeable from any state"));
    VQ_MAKE(Proect2, GroupBox18);
    Proect2->setText(QStringLiteral("Writeable from the secured state"));
    VQ_MAKE(Always2, GroupBox18);
    Always2->setText(QStringLiteral("Permanently writeable"));
    VQ_MAKE(AlwaysNot2, GroupBox18);
    AlwaysNot2->setText(QStringLiteral("Never writeable"));
    // No button group is needed here: the box holds just these four radio buttons and no nested
    // choice, so Qt's own exclusive rule covers exactly the levels.
    columnOf(GroupBox18, {NoProect2, Proect2, Always2, AlwaysNot2});
    VQ_MAKE(Label24, GroupBox5);
    VQ_MAKE(Edit_AccessCode1, GroupBox5);
    setupEdit(Edit_AccessCode1, kEightZeros, 8);
    VQ_MAKE(Button_SetProtectState, GroupBox5);
    Form lock(GroupBox5);
    lock.row(Label_EPC1, QStringLiteral("EPC:"), ComboBox_EPC1);
    lock.wide(GroupBox1);
    auto* levels = new QHBoxLayout();
    // Stretch 3 to 2 gives the password levels more width, as their captions are longer.
    levels->addWidget(GroupBox16, 3);
    levels->addWidget(GroupBox18, 2);
    lock.wide(levels);
    lock.row(Label24, QStringLiteral("Access Password (8 Hex):"), Edit_AccessCode1);
    lock.wide(rowOf({Button_SetProtectState}));

    // Kill.
    VQ_MAKE(GroupBox9, page);
    GroupBox9->setTitle(QStringLiteral("Kill Tag"));
    VQ_MAKE(Label_EPC3, GroupBox9);
    VQ_MAKE(ComboBox_EPC3, GroupBox9);
    setupCombo(ComboBox_EPC3, {});
    VQ_MAKE(Label33, GroupBox9);
    VQ_MAKE(Edit_DestroyCode, GroupBox9);
    setupEdit(Edit_DestroyCode, kEightZeros, 8);
    VQ_MAKE(Button_DestroyCard, GroupBox9);
    Form kill(GroupBox9);
    kill.row(Label_EPC3, QStringLiteral("EPC:"), ComboBox_EPC3);
    kill.row(Label33, QStringLiteral("Kill Password\r\n(8 Hex):"), Edit_DestroyCode);
    kill.wide(rowOf({Button_DestroyCard}));

    // EPC write into the one tag in the field.
    VQ_MAKE(GroupBox23, page);
    GroupBox23->setTitle(QStringLiteral("Write EPC(Random write one tag in the antenna)"));
    VQ_MAKE(Label39, GroupBox23);
    VQ_MAKE(Edit_WriteEPC, GroupBox23);
    // 60 characters are 15 words of 4 hex digits, the upper end the label names. The group has no
    // EPC list, because the write goes to whichever tag is in the antenna field.
    setupEdit(Edit_WriteEPC, QStringLiteral("0000"), 60);
    VQ_MAKE(Label38, GroupBox23);
    VQ_MAKE(Edit_AccessCode3, GroupBox23);
    setupEdit(Edit_AccessCode3, kEightZeros, 8);
    VQ_MAKE(Button_WriteEPC_G2, GroupBox23);
    Form epcWrite(GroupBox23);
    epcWrite.row(Label39, QStringLiteral("Write EPC:\r\n(1-15Word)"), Edit_WriteEPC);
    epcWrite.row(Label38, QStringLiteral("Access Password\r\n(8 Hex):"), Edit_AccessCode3);
    epcWrite.wide(rowOf({Button_WriteEPC_G2}));

    // Read protection.
    VQ_MAKE(GroupBox20, page);
    GroupBox20->setTitle(QStringLiteral("Read Protection"));
    VQ_MAKE(Label_EPC4, GroupBox20);
    VQ_MAKE(ComboBox_EPC4, GroupBox20);
    // Of the four buttons in this group only "Set Protect" uses this list. "Set Protect(no EPC)"
    // and "Reset Protect" take just the password, and "Check Protect" takes neither.
    setupCombo(ComboBox_EPC4, {});
    VQ_MAKE(Label32, GroupBox20);
    VQ_MAKE(Edit_AccessCode4, GroupBox20);
    setupEdit(Edit_AccessCode4, kEightZeros, 8);
    VQ_MAKE(Button_SetReadProtect_G2, GroupBox20);
    VQ_MAKE(Button_SetMultiReadProtect_G2, GroupBox20);
    VQ_MAKE(Button_RemoveReadProtect_G2, GroupBox20);
    VQ_MAKE(Button_CheckReadProtected_G2, GroupBox20);
    Form protection(GroupBox20);
    protection.row(Label_EPC4, QStringLiteral("EPC:"), ComboBox_EPC4);
    protection.row(Label32, QStringLiteral("Access Password\r\n(8 Hex):"), Edit_AccessCode4);
    protection.wide(rowOf({Button_SetReadProtect_G2, Button_SetMultiReadProtect_G2}));
    protection.wide(rowOf({Button_RemoveReadProtect_G2, Button_CheckReadProtected_G2}));

    // EAS alarm.
    VQ_MAKE(GroupBox21, page);
    GroupBox21->setTitle(QStringLiteral("EAS Alarm"));
    VQ_MAKE(Label_EPC5, GroupBox21);
    VQ_MAKE(ComboBox_EPC5, GroupBox21);
    setupCombo(ComboBox_EPC5, {});
    VQ_MAKE(Label35, GroupBox21);
    VQ_MAKE(Edit_AccessCode5, GroupBox21);
    setupEdit(Edit_AccessCode5, kEightZeros, 8);
    VQ_MAKE(GroupBox24, GroupBox21);
    VQ_MAKE(Alarm_G2, GroupBox24);
    // The two alarm buttons sit in GroupBox24, so they are exclusive with each other and with
    // nothing else on the page.
    Alarm_G2->setText(QStringLiteral("Alarm"));
    VQ_MAKE(NoAlarm_G2, GroupBox24);
    NoAlarm_G2->setText(QStringLiteral("No Alarm"));
    auto* alarmChoice = new QHBoxLayout(GroupBox24);
    alarmChoice->addWidget(Alarm_G2);
    alarmChoice->addWidget(NoAlarm_G2);
    VQ_MAKE(Button_SetEASAlarm_G2, GroupBox21);
    VQ_MAKE(Label_Alarm, GroupBox21);
    Label_Alarm->setText(QStringLiteral("!"));
    Label_Alarm->setFont(widgets::look::font(30));
    QPalette red = Label_Alarm->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label_Alarm->setPalette(red);
    Label_Alarm->setAlignment(Qt::AlignCenter);
    Label_Alarm->setFixedSize(40, 36);
    // The label comes and goes with the alarm checks; its place stays kept so that "Check
    // Alarm" below it does not jump under the operator's pointer.
    QSizePolicy keepPlace = Label_Alarm->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    Label_Alarm->setSizePolicy(keepPlace);
    VQ_MAKE(SpeedButton_CheckAlarm_G2, GroupBox21);
    setupSpeedButton(SpeedButton_CheckAlarm_G2, QStringLiteral("Check Alarm"), 3);
    Form eas(GroupBox21);
    eas.row(Label_EPC5, QStringLiteral("EPC:"), ComboBox_EPC5);
    eas.row(Label35, QStringLiteral("Access Password\r\n(8 Hex):"), Edit_AccessCode5);
    eas.wide(GroupBox24);
    auto* check = new QVBoxLayout();
    check->addWidget(Label_Alarm, 0, Qt::AlignHCenter);
    check->addWidget(SpeedButton_CheckAlarm_G2);
    // rowOf ends with a stretch, so the layout added to this row afterwards lands at the right
    // edge, with "Set Alarm" left at the other end.
    auto* easButtons = rowOf({Button_SetEASAlarm_G2});
    easButtons->setAlignment(Button_SetEASAlarm_G2, Qt::AlignBottom); // level with "Check Alarm"
    easButtons->addLayout(check);
    eas.wide(easButtons);

    // Permanent lock of a user memory block.
    VQ_MAKE(GroupBox22, page);
    GroupBox22->setTitle(QStringLiteral("Lock Block for User (Permanently Lock)"));
    VQ_MAKE(Label_EPC6, GroupBox22);
    VQ_MAKE(ComboBox_EPC6, GroupBox22);
    setupCombo(ComboBox_EPC6, {});
    VQ_MAKE(Label36, GroupBox22);
    VQ_MAKE(ComboBox_BlockNum, GroupBox22);
    // The items come from create(). Their position, not their text, gives the word address, so
    // their order must match blockWordAddress.
    setupCombo(ComboBox_BlockNum, {}, true);
    VQ_MAKE(Label37, GroupBox22);
    VQ_MAKE(Edit_AccessCode6, GroupBox22);
    setupEdit(Edit_AccessCode6, kEightZeros, 8);
    VQ_MAKE(Button_LockUserBlock_G2, GroupBox22);
    Form block(GroupBox22);
    block.row(Label_EPC6, QStringLiteral("EPC:"), ComboBox_EPC6);
    block.row(Label36, QStringLiteral("Address of Tag Data\r\n(Word):"), ComboBox_BlockNum);
    block.row(Label37, QStringLiteral("Access Password\r\n(8 Hex):"), Edit_AccessCode6);
    block.wide(rowOf({Button_LockUserBlock_G2}));

    // Full-width groups, and pairs of smaller ones side by side.
    auto* rows = new QVBoxLayout(content);
    // Both halves get stretch 1 and so share the row. With no right group a stretch takes its
    // place, which keeps the left group from growing across the full width; GroupBox22 uses this.
    const auto pair = [rows](QWidget* left, QWidget* right) {
        auto* row = new QHBoxLayout();
        row->addWidget(left, 1);
        if (right)
            row->addWidget(right, 1);
        else
            row->addStretch(1);
        rows->addLayout(row);
    };
    pair(GroupBox17, GroupBox29);
    rows->addWidget(GroupBox_ReadWrite);
    rows->addWidget(GroupBox5);
    pair(GroupBox9, GroupBox23);
    pair(GroupBox20, GroupBox21);
    pair(GroupBox22, nullptr);
    // Takes up the spare height in a tall window, so that the groups stay together at the top.
    rows->addStretch(1);

    widgets::ActionList& actions = services().actions();
    // Both sides have to exist by now: the constructor made the actions before build(), and the
    // buttons were made above. A new button that runs an action needs its line here, while one
    // with its own click handler belongs in bindEvents().
    actions.link(Button_DataWrite, Action_ShowOrChangeData_write);
    actions.link(Button_BlockErase, Action_ShowOrChangeData_BlockErase);
    actions.link(Button_SetProtectState, Action_SetProtectState);
    actions.link(Button_DestroyCard, Action_DestroyCard);
    actions.link(Button_WriteEPC_G2, Action_WriteEPC_G2);
    actions.link(Button_SetReadProtect_G2, Action_SetReadProtect_G2);
    actions.link(Button_SetMultiReadProtect_G2, Action_SetMultiReadProtect_G2);
    actions.link(Button_RemoveReadProtect_G2, Action_RemoveReadProtect_G2);
    actions.link(Button_CheckReadProtected_G2, Action_CheckReadProtected_G2);
    actions.link(Button_SetEASAlarm_G2, Action_SetEASAlarm_G2);
    actions.link(Button_LockUserBlock_G2, Action_LockUserBlock_G2);

    (new widgets::HexKeyFilter(services().handlerGuard(), this))
        ->install({Edit_AccessCode1, Edit_AccessCode2, Edit_AccessCode3, Edit_AccessCode4,
                   Edit_AccessCode5, Edit_AccessCode6, Edit_DestroyCode, Edit_WriteEPC,
                   Edit_WordPtr, Edit_Len, Edit_WriteData});

    // Timers are children of the page and go away with it. The interval of 200 ms means at most
    // five ticks a second; setting it does not start the timer.
    const auto timer = [this](QTimer*& member, const char* name, int intervalMs) {
        member = new QTimer(this);
        member->setObjectName(QString::fromLatin1(name));
        member->setInterval(intervalMs);
    };
    timer(Timer_G2_Alarm, "Timer_G2_Alarm", 200);
    // Stays idle until SpeedButton_Read_G2Click has passed its checks and starts it.
    timer(Timer_G2_Read, "Timer_G2_Read", 200);
    // The window definition enables the alarm timer; create() stops it before the first tick.
    Timer_G2_Alarm->start();
}

// Connects controls, actions and timers to their handlers and the page to the "Read Tags" side. It
// must run after build(), as it uses the pointers filled there. Handlers take the sender as
// argument, which lets several sources share one handler.
void TagAccessPage::bindEvents() {
    using P = TagAccessPage;
    Events& on = binder_;
    on.onClick(SpeedButton_Read_G2, &P::SpeedButton_Read_G2Click);
    on.onTimer(Timer_G2_Read, &P::Timer_G2_ReadTimer);

    // Three actions share one handler, which compares its Sender with the action members to choose
    // between write and erase.
    on.onExecute(Action_ShowOrChangeData, &P::Action_ShowOrChangeDataExecute);
    on.onExecute(Action_ShowOrChangeData_write, &P::Action_ShowOrChangeDataExecute);
    on.onExecute(Action_ShowOrChangeData_BlockErase, &P::Action_ShowOrChangeDataExecute);
    on.onClick(Button_writeblock, &P::Button_writeblockClick);
    on.onClick(Button16, &P::Button16Click);
    on.onChange(ComboBox_IntervalTime, &P::ComboBox_IntervalTimeChange);

    on.onExecute(Action_SetProtectState, &P::Action_SetProtectStateExecute);
    on.onUpdate(Action_SetProtectState, &P::Action_SetProtectStateUpdate);

    on.onExecute(Action_DestroyCard, &P::Action_DestroyCardExecute);
    on.onExecute(Action_WriteEPC_G2, &P::Action_WriteEPC_G2Execute);

    on.onExecute(Action_SetReadProtect_G2, &P::Action_SetReadProtect_G2Execute);
    on.onExecute(Action_SetMultiReadProtect_G2, &P::Action_SetMultiReadProtect_G2Execute);
    on.onExecute(Action_RemoveReadProtect_G2, &P::Action_RemoveReadProtect_G2Execute);
    on.onExecute(Action_CheckReadProtected_G2, &P::Action_CheckReadProtected_G2Execute);

    on.onExecute(Action_SetEASAlarm_G2, &P::Action_SetEASAlarm_G2Execute);
    on.onExecute(Action_CheckEASAlarm_G2, &P::Action_CheckEASAlarm_G2Execute);
    // The toggle calls the action's handler directly, so a click and the action take the same
    // path.
    on.onClick(SpeedButton_CheckAlarm_G2, &P::Action_CheckEASAlarm_G2Execute);
    on.onTimer(Timer_G2_Alarm, &P::Timer_G2_AlarmTimer);
    on.onExecute(Action_LockUserBlock_G2, &P::Action_LockUserBlock_G2Execute);

    // The lambda for page changes below keeps a reference to this object, so the model has to live
    // as long as the page. With the page as context object, Qt drops the connections when the page
    // is destroyed.
    widgets::ReadTagsLink& readTags = services().model<widgets::ReadTagsLink>();
    // Pressing "Read Tags" presses "Read" too; its own checks decide whether the loop runs.
    connect(&readTags, &widgets::ReadTagsLink::inventoryStarted, this, [this] {
        // setChecked does not emit clicked, so the handler has to be called by hand. The toggle
        // must go down first: the handler reads its state and would otherwise take the call as a
        // release and stop the timer. If a start check fails, the handler lets the toggle up
        // again.
        SpeedButton_Read_G2->setChecked(true);
        SpeedButton_Read_G2Click(SpeedButton_Read_G2);
    });

    // The enabling rule runs only while this page shows. Once all pages show (--all-pages), an
    // operator can leave it with "Read Tags", "Tags read" and its memo disabled by it and would
    // find them still disabled on the first page, where nothing enables them again: leaving
    // this page gives the first page's controls back the state they have in the form.
    if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget())) {
        // Connected only when the page's parent is the page stack. The signal comes with every
        // change of page, so the controls are enabled again also when the change is between two
        // other pages.
        connect(stack, &QStackedWidget::currentChanged, this, [this, stack, &readTags] {
            if (stack->currentWidget() != this) {
                readTags.enableReadTags(true);
                readTags.enableTagsRead(true);
            }
        });
    }
}

// The lists of lock, read and write, kill, read protection, alarm and block lock, in that order.
// Going through this one array keeps the six filled alike, so a row number of the inventory fits
// each of them.
std::array<QComboBox*, 6> TagAccessPage::epcLists() const {
    return {ComboBox_EPC1, ComboBox_EPC2, ComboBox_EPC3,
            ComboBox_EPC4, ComboBox_EPC5, ComboBox_EPC6};
}

// Keeps the six EPC lists in step with the tags seen. Item n of a list has to stay row n of the
// inventory, because lastRow is used as an item index. That holds as long as new rows are appended
// in their order and the lists are emptied together with the inventory.
void TagAccessPage::bindTagsSeen() {
    using widgets::TagsSeen;
    TagsSeen& seen = services().model<TagsSeen>();
    connect(&seen, &TagsSeen::cleared, this, [this] {
        for (QComboBox* list : epcLists())
            list->clear(); // items and shown text
    });
    // New items are appended in one go.
    connect(&seen, &TagsSeen::updated, this, [this](const widgets::TagsSeenUpdate& update) {
        // The texts are collected once and then added to each list. This must come before the
        // selection below: with three rows present, a new tag reported as row 3 has no item 3
        // until it is added.
        QStringList epcs;
        epcs.reserve(update.newRows.size());
        for (const widgets::TagSeen& tag : update.newRows)
            epcs << tag.epc;
        for (QComboBox* list : epcLists())
            list->addItems(epcs);
        // Without a last row the selections stay as they are. With one, ComboBox_EPC2 moves to
        // that tag and the other five lists go to their first item, whatever was selected there
        // before.
        if (update.lastRow) {
            // The memory read loop reads the tag in ComboBox_EPC2: the one reported last.
            for (QComboBox* list : epcLists())
                list->setCurrentIndex(list == ComboBox_EPC2 ? *update.lastRow : 0);
        }
    });
}

// Sets the state the page starts in. Each group of radio buttons gets one ticked button, so the
// code functions do not have to fall back on their result for "none ticked".
void TagAccessPage::create() {
    // The item texts matter beyond display: ComboBox_IntervalTimeChange looks up the shown text
    // among them to get the index, so typed text has to spell an item such as the "%1ms" form made
    // here.
    for (int i = 0; i < inventory::kIntervalItems; ++i)
        ComboBox_IntervalTime->addItem(QStringLiteral("%1ms").arg(inventory::intervalItemMs(i)));
    ComboBox_IntervalTime->setCurrentIndex(1);
    // Item 0 reads "0 and 1" and item 6 "12 and 13". blockWordAddress turns an index back into
    // twice its value, so items must not be added, left out or sorted differently here alone.
    for (int j = 0; j < kUserBlockItems; ++j)
        ComboBox_BlockNum->addItem(QStringLiteral("%1 and %2").arg(2 * j).arg(2 * j + 1));
    ComboBox_BlockNum->setCurrentIndex(0);
    NoAlarm_G2->setChecked(true);
    // The lock starts with the EPC bank, area code 2. The kill password ticked below has no effect
    // until "Password" is chosen.
    P_EPC->setChecked(true);
    // Bank 2, which the read loop needs for the TID value it shows.
    C_TID->setChecked(true);
    DestroyCode->setChecked(true);
    NoProect->setChecked(true);
    NoProect2->setChecked(true);
    // Ends the alarm timer that build() started; for the read timer, which is not running yet,
    // stop() does nothing.
    for (QTimer* timer : {Timer_G2_Alarm, Timer_G2_Read})
        timer->stop();
    Label_Alarm->hide();
}

// The loops stop when the operator leaves this page or goes to a page other than the first, this
// one included. They go on in one case: the first page is shown and the operator came from some
// page other than this. A read loop started by "Read Tags" thus survives a return to the first
// page from a third one.
void TagAccessPage::operatorChangedPage(const widgets::PageChange& change) {
    // "Read" and "Check Alarm" run from this page too, once its tab shows (--all-pages). Left
    // running on the way back to "Read Tags", they would write their status lines over that
    // page, where nothing can stop them.
    if (!change.firstPageShown || change.previous == this) {
        // Letting the toggles up in code emits no clicked signal, so the click handlers do not run
        // and the timers have to be stopped separately below. The toggles still matter: a read
        // that is in the driver at this moment checks its toggle afterwards, and a late tick sends
        // nothing once it is up.
        SpeedButton_CheckAlarm_G2->setChecked(false);
        SpeedButton_Read_G2->setChecked(false);
        Timer_G2_Alarm->stop();
        Timer_G2_Read->stop();
    }
}

} // namespace vq::tag_access
