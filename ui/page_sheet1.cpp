// TabSheet1 (tab hidden): reader address and type, port and baud selectors, the EPC list.
#include "ui/fUHFReaderdemomain.h"

#include "config/parameter_write.h"
#include "widgets/builder.h"
#include "widgets/reader_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace vq::widgets::build;

void TfrmUHFReaderdemomain::buildPageSheet1() {
    QWidget* page = TabSheet1;
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(8);
    int row = 0;
    const QStringList baudItems = listItems(vq::config::baudListItems());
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
}

// The reader's settings on this page are those "Reader Parameter" works with: the fields show
// them, and what the operator changes goes back.
void TfrmUHFReaderdemomain::bindReaderSettings() {
    using vq::widgets::ReaderSettings;
    ReaderSettings& settings = model<ReaderSettings>();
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
