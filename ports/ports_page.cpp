// TabSheet1 (tab hidden): reader address and type, port and baud selectors, the EPC list; its
// events, its creation defaults and the fields it shares with "Reader Parameter".
#include "ports/ports_page.h"

#include "config/parameter_write.h"
#include "inventory/read_rules.h"
#include "widgets/action_list.h"
#include "widgets/builder.h"
#include "widgets/hex_key_filter.h"
#include "widgets/reader_settings.h"
#include "widgets/tags_seen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vq::ports {

using namespace widgets::build;

namespace {

// Sub-item k of a row is column k + 1 of the list view; column 0 is the row caption "No.".
constexpr int kCountSubItem = 2;

int columnOf(int subItem) {
    return subItem + 1;
}

} // namespace

PortsPage::PortsPage(widgets::PageServices& services, PortServices& ports, QWidget* parent)
    : Page(services, parent), ports_(ports), connection_(ports.connectionToChange()),
      binder_(this, services.handlerGuard(), services.actions()) {
    Action_OpenCOM = services.actions().named("Action_OpenCOM");
    Action_CloseCOM = services.actions().named("Action_CloseCOM");
    ComboBox_AlreadyOpenCOM = ports.portControlsMade().ComboBox_AlreadyOpenCOM;
    build();
    bindEvents();
    bindTagsSeen();
    buildTagListMenu();
    bindReaderSettings();
    create();
}

void PortsPage::build() {
    QWidget* page = this;
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    int row = 0;
    const QStringList baudItems = listItems(config::baudListItems());
    const auto addRow = [&](QLabel* label, const QString& caption, QWidget* field) {
        label->setText(caption);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };

    VQ_MAKE(Label_Type, page);
    VQ_MAKE(Edit_Type, page);
    setReadOnlyLook(Edit_Type);
    addRow(Label_Type, QStringLiteral("Type:"), Edit_Type);
    VQ_MAKE(Label_ComAdr, page);
    VQ_MAKE(Edit_ComAdr, page);
    setReadOnlyLook(Edit_ComAdr);
    addRow(Label_ComAdr, QStringLiteral("Address:"), Edit_ComAdr);
    VQ_MAKE(Label_NewComAdr, page);
    VQ_MAKE(Edit_NewComAdr, page);
    setupEdit(Edit_NewComAdr, QString(), 2);
    addRow(Label_NewComAdr, QStringLiteral("Address(HEX):"), Edit_NewComAdr);
    VQ_MAKE(Label_baud, page);
    VQ_MAKE(ComboBox_baud, page);
    setupCombo(ComboBox_baud, baudItems);
    addRow(Label_baud, QStringLiteral("Baud Rate:"), ComboBox_baud);
    VQ_MAKE(CheckBox_SameFre, page);
    CheckBox_SameFre->setText(QStringLiteral("Single Frequency Point "));
    grid->addWidget(CheckBox_SameFre, row++, 1);

    VQ_MAKE(Label_COM, page);
    VQ_MAKE(ComboBox_COM, page);
    setupCombo(ComboBox_COM, {});
    addRow(Label_COM, QStringLiteral("Port:"), ComboBox_COM);
    VQ_MAKE(Label_CmdComAddr, page);
    VQ_MAKE(Edit_CmdComAddr, page);
    setupEdit(Edit_CmdComAddr, QStringLiteral("FF"), 2);
    setUpperCase(Edit_CmdComAddr);
    addRow(Label_CmdComAddr, QStringLiteral("Reader Address:"), Edit_CmdComAddr);
    VQ_MAKE(Label_baud2, page);
    VQ_MAKE(ComboBox_baud2, page);
    setupCombo(ComboBox_baud2, baudItems);
    addRow(Label_baud2, QStringLiteral("Baud Rate:"), ComboBox_baud2);
    grid->setRowStretch(row, 1);
    grid->setColumnMinimumWidth(1, 130);

    VQ_MAKE(GroupBox11, page);
    GroupBox11->setTitle(QStringLiteral("List EPC of Tags"));
    VQ_MAKE(ListView_EPC, GroupBox11);
    setupListView(ListView_EPC,
                  {QStringLiteral("No."), QStringLiteral("ID"), QString(), QStringLiteral("Times")},
                  {40, 270, 40, 60});
    auto* listLayout = new QVBoxLayout(GroupBox11);
    listLayout->addWidget(ListView_EPC);

    auto* columns = new QHBoxLayout(page);
    columns->addLayout(grid);
    columns->addWidget(GroupBox11, 1);

    (new widgets::HexKeyFilter(services().handlerGuard(), this))
        ->install({Edit_CmdComAddr, Edit_NewComAdr});
}

void PortsPage::bindEvents() {
    using P = PortsPage;
    Events& on = binder_;
    on.onExecute(Action_OpenCOM, &P::Action_OpenCOMExecute);
    on.onExecute(Action_CloseCOM, &P::Action_CloseCOMExecute);
    on.onCloseUp(ComboBox_AlreadyOpenCOM, &P::ComboBox_AlreadyOpenCOMCloseUp);
    on.onChange(ComboBox_COM, &P::ComboBox_COMChange);
}

void PortsPage::create() {
    InitComList();
    InitReaderList();
    ComboBox_baud->setCurrentIndex(config::kDefaultBaudIndex);
}

void PortsPage::InitComList() {
    ComboBox_COM->clear();
    ComboBox_COM->addItem(QStringLiteral(" AUTO"));
    for (int n = 1; n <= 12; ++n)
        ComboBox_COM->addItem(QStringLiteral(" COM%1").arg(n));
    ComboBox_COM->setCurrentIndex(0);
    RefreshStatus();
}

void PortsPage::InitReaderList() {
    ComboBox_baud2->setCurrentIndex(config::kDefaultBaudIndex);
}

void PortsPage::RefreshStatus() {
    if (ComboBox_AlreadyOpenCOM->count() > 0)
        SetStatusText(1, QStringLiteral(" COM%1").arg(PortHandle()));
    else
        SetStatusText(1, QStringLiteral("COM Closed"));
    SetStatusText(0, QString());
    SetStatusText(2, QStringLiteral("Velquist Software"));
}

void PortsPage::UpdateReadCount(QTreeWidgetItem* Item, int Column, const QString& Text) {
    const std::string next = inventory::countAfterSighting(
        Item->text(columnOf(Column)).toStdString(),
        Item->text(columnOf(kCountSubItem)).toStdString(), Text.toStdString());
    Item->setText(columnOf(kCountSubItem), QString::fromStdString(next));
    SetSubItemIfChanged(Item, Column, Text);
}

void PortsPage::SetSubItemIfChanged(QTreeWidgetItem* Item, int Column, const QString& Text) {
    if (Item->text(columnOf(Column)) != Text)
        Item->setText(columnOf(Column), Text);
}

// ListView_EPC lists the tags "Read Tags" has seen.
void PortsPage::bindTagsSeen() {
    using widgets::TagsSeen;
    TagsSeen& seen = services().model<TagsSeen>();
    connect(&seen, &TagsSeen::cleared, this, [this] {
        ListView_EPC->clear();
        seenTimes_.clear();
        menuRow_ = nullptr;
    });
    // New rows are appended in one go, only the counts that moved are rewritten.
    connect(&seen, &TagsSeen::updated, this, [this](const widgets::TagsSeenUpdate& update) {
        QList<QTreeWidgetItem*> rows;
        rows.reserve(update.newRows.size());
        int number = update.firstNewRow;
        for (const widgets::TagSeen& tag : update.newRows) {
            auto* item = new QTreeWidgetItem();
            item->setText(0, QString::number(++number));
            SetSubItemIfChanged(item, 1, tag.lengthHex);
            UpdateReadCount(item, 0, tag.epc);
            SetSubItemIfChanged(item, kCountSubItem, tag.count);
            rows << item;
        }
        ListView_EPC->addTopLevelItems(rows);

        const auto now = std::chrono::system_clock::now();
        seenTimes_.resize(static_cast<std::size_t>(ListView_EPC->topLevelItemCount()),
                          SeenTimes{now, now});
        for (const auto& [row, count] : update.counts) {
            SetSubItemIfChanged(ListView_EPC->topLevelItem(row), kCountSubItem, count);
            seenTimes_.at(static_cast<std::size_t>(row)).last = now;
        }
    });
}

// The reader's settings on this page are those "Reader Parameter" works with: the fields show
// them, and what the operator changes goes back.
void PortsPage::bindReaderSettings() {
    using widgets::ReaderSettings;
    ReaderSettings& settings = services().model<ReaderSettings>();
    connect(&settings, &ReaderSettings::typeChanged, Edit_Type, &QLineEdit::setText);
    connect(&settings, &ReaderSettings::addressChanged, Edit_ComAdr, &QLineEdit::setText);
    connect(&settings, &ReaderSettings::newAddressChanged, Edit_NewComAdr,
            [this](const QString& t) {
                if (Edit_NewComAdr->text() != t)
                    Edit_NewComAdr->setText(t);
            });
    connect(Edit_NewComAdr, &QLineEdit::textChanged, &settings, &ReaderSettings::setNewAddress);
    connect(&settings, &ReaderSettings::baudItemChanged, ComboBox_baud,
            &QComboBox::setCurrentIndex);
    connect(ComboBox_baud, &QComboBox::currentIndexChanged, &settings,
            &ReaderSettings::setBaudItem);
    connect(&settings, &ReaderSettings::singleFrequencyChanged, CheckBox_SameFre,
            &QCheckBox::setChecked);
    connect(CheckBox_SameFre, &QCheckBox::toggled, &settings, &ReaderSettings::setSingleFrequency);
    // Only the port handlers change the connection.
    connect(&settings, &ReaderSettings::baudChosen, this,
            [this](std::uint8_t code) { connection_.baudChosen(code); });
}

} // namespace vq::ports
