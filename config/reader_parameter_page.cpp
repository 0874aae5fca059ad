// The "Reader Parameter" page, laid out in fixed pixels for the 11-pixel font: its controls, its
// events, its creation defaults and the band choice.
#include "config/reader_parameter_page.h"

#include "config/band_plan.h"
#include "config/fUHFProgress.h"
#include "config/parameter_write.h"
#include "config/reader_info.h"
#include "widgets/action_list.h"
#include "widgets/builder.h"
#include "widgets/reader_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

namespace vq::config {

using namespace widgets::build;

namespace {

// Both frequency lists offer every channel of the band, the whole band selected.
void fillChannelLists(QComboBox* minList, QComboBox* maxList, int bandCode, char separator) {
    const QStringList items = listItems(channelListItems(bandCode, separator));
    minList->clear();
    maxList->clear();
    minList->addItems(items);
    maxList->addItems(items);
    minList->setCurrentIndex(0);
    maxList->setCurrentIndex(maxList->count() - 1);
}

} // namespace

ReaderParameterPage::ReaderParameterPage(widgets::PageServices& services, QWidget* parent)
    : Page(services, parent), settings_(services.model<widgets::ReaderSettings>()),
      binder_(this, services.handlerGuard(), services.actions()) {
    // The page's actions at their places in the action list; the reader commands without a
    // handler are listed here too, as the reader's.
    widgets::ActionList& actions = services.actions();
    Action_GetReaderInformation =
        actions.add(0, "Action_GetReaderInformation", 1, QStringLiteral("Get Reader Info"));
    actions.add(2, "Action_OpenRf", 1, QStringLiteral("Open RF"));
    actions.add(4, "Action_CloseRf", 1, QStringLiteral("Close RF"));
    actions.add(5, "Action_WriteComAdr", 1, QStringLiteral("Write Address"));
    actions.add(6, "Action_WriteInventoryScanTime", 1, QStringLiteral("Write InventoryScanTime"));
    actions.add(9, "Action_GetSystemInformation", 2, QStringLiteral("Get System Info"));
    Action_SetReaderInformation =
        actions.add(10, "Action_SetReaderInformation", 0, QStringLiteral("Set Parameter"));
    Action_SetReaderInformation_0 =
        actions.add(11, "Action_SetReaderInformation_0", 0, QStringLiteral("Default Parameter"));
    build();
    bindEvents();
    create();
    frmUHFProgress = new TfrmUHFProgress();
}

ReaderParameterPage::~ReaderParameterPage() {
    delete frmUHFProgress;
}

void ReaderParameterPage::windowClosing() {
    frmUHFProgress->hide();
}

char ReaderParameterPage::DecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

void ReaderParameterPage::build() {
    QWidget* page = this;

    VQ_MAKE(GroupBox_ReaderInfo, page);
    GroupBox_ReaderInfo->setTitle(QStringLiteral("Reader Information"));
    place(GroupBox_ReaderInfo, 10, 18, 649, 119);
    QGroupBox* info = GroupBox_ReaderInfo;
    VQ_MAKE(ISO180006B, info);
    ISO180006B->setText(QStringLiteral("ISO18000-6B"));
    place(ISO180006B, 8, 22, 97, 17);
    VQ_MAKE(EPCC1G2, info);
    EPCC1G2->setText(QStringLiteral("EPCC1-G2"));
    place(EPCC1G2, 120, 22, 97, 17);

    const auto infoField = [info](QLabel*& label, QLineEdit*& edit, const char* labelName,
                                  const char* editName, const QString& caption, int labelLeft,
                                  int labelTop, int editLeft, int editTop, int editWidth) {
        make(label, info, labelName);
        placeLabel(label, caption, labelLeft, labelTop);
        make(edit, info, editName);
        setReadOnlyLook(edit);
        place(edit, editLeft, editTop, editWidth, 21);
    };
    infoField(Label2, Edit_Version, "Label2", "Edit_Version", QStringLiteral("Version:"), 9, 58, 85,
              54, 82);
    infoField(Label8, Edit_powerdBm, "Label8", "Edit_powerdBm", QStringLiteral("Power:"), 179, 58,
              257, 54, 96);
    infoField(Label4, Edit_scantime, "Label4", "Edit_scantime",
              QStringLiteral("Max InventoryScanTime:"), 368, 58, 496, 54, 129);
    infoField(Label14, Edit_dminfre, "Label14", "Edit_dminfre", QStringLiteral("Min.Frequency:"),
              10, 92, 85, 88, 81);
    infoField(Label13, Edit_dmaxfre, "Label13", "Edit_dmaxfre", QStringLiteral("Max.Frequency:"),
              179, 92, 257, 88, 96);
    VQ_MAKE(Button3, info);
    Button3->setText(QStringLiteral("Get Reader Info"));
    place(Button3, 496, 85, 129, 25);

    VQ_MAKE(GroupBox2, page);
    GroupBox2->setTitle(QStringLiteral("Set Reader Parameter"));
    place(GroupBox2, 9, 160, 650, 148);
    QGroupBox* set = GroupBox2;
    const auto listField = [set](QLabel*& label, QComboBox*& list, const char* labelName,
                                 const char* listName, const QString& caption, int labelTop,
                                 int listTop, const QStringList& items) {
        make(label, set, labelName);
        placeLabel(label, caption, 8, labelTop);
        make(list, set, listName);
        setupCombo(list, items);
        place(list, 136, listTop, 129, 21);
    };
    QStringList powers;
    for (int p = 0; p <= kMaxListedPower; ++p)
        powers << QString::number(p);
    listField(Label7, ComboBox_PowerDbm, "Label7", "ComboBox_PowerDbm", QStringLiteral("Power:"),
              21, 17, powers);
    listField(Label15, ComboBox_dminfre, "Label15", "ComboBox_dminfre",
              QStringLiteral("Min.Frequency:"), 52, 48, {});
    ComboBox_dminfre->setProperty("tag", 0);
    listField(Label16, ComboBox_dmaxfre, "Label16", "ComboBox_dmaxfre",
              QStringLiteral("Max.Frequency:"), 83, 79, {});
    ComboBox_dmaxfre->setProperty("tag", 1);
    listField(Label5, ComboBox_scantime, "Label5", "ComboBox_scantime",
              QStringLiteral("Max InventoryScanTime:"), 113, 109, {});

    VQ_MAKE(GroupBox3, set);
    GroupBox3->setTitle(QStringLiteral("Band Select"));
    place(GroupBox3, 288, 24, 153, 99);
    QRadioButton** bands[] = {&RadioButton_band1, &RadioButton_band2, &RadioButton_band3,
                              &RadioButton_band4, &RadioButton_band5};
    const char* names[] = {"RadioButton_band1", "RadioButton_band2", "RadioButton_band3",
                           "RadioButton_band4", "RadioButton_band5"};
    const int tops[] = {12, 28, 44, 60, 77};
    static_assert(std::size(bands) == kBandCount);
    for (int i = 0; i < kBandCount; ++i) {
        make(*bands[i], GroupBox3, names[i]);
        (*bands[i])->setText(QString::fromLatin1(band(i).caption));
        place(*bands[i], 8, tops[i], 113, 17);
    }

    VQ_MAKE(Button1, set);
    Button1->setText(QStringLiteral("Default Parameter"));
    place(Button1, 489, 53, 129, 25);
    VQ_MAKE(Button5, set);
    Button5->setText(QStringLiteral("Set Parameter"));
    place(Button5, 488, 101, 129, 25);

    widgets::ActionList& actions = services().actions();
    actions.link(Button3, Action_GetReaderInformation);
    actions.link(Button1, Action_SetReaderInformation_0);
    actions.link(Button5, Action_SetReaderInformation);
}

void ReaderParameterPage::bindEvents() {
    using P = ReaderParameterPage;
    Events& on = binder_;
    on.onExecute(Action_GetReaderInformation, &P::Action_GetReaderInformationExecute);
    on.onUpdate(Action_GetReaderInformation, &P::Action_GetReaderInformationUpdate);
    on.onExecute(Action_SetReaderInformation, &P::Action_SetReaderInformationExecute);
    on.onExecute(Action_SetReaderInformation_0, &P::Action_SetReaderInformationExecute);
    on.onPick(ComboBox_dminfre, &P::ComboBox_dfreSelect);
    on.onPick(ComboBox_dmaxfre, &P::ComboBox_dfreSelect);
    on.onSelect(RadioButton_band1, &P::RadioButton_band1Click);
    on.onSelect(RadioButton_band2, &P::RadioButton_band2Click);
    on.onSelect(RadioButton_band3, &P::RadioButton_band3Click);
    on.onSelect(RadioButton_band4, &P::RadioButton_band4Click);
    on.onSelect(RadioButton_band5, &P::RadioButton_band5Click);
    // The single-frequency box shows on TabSheet1: every change of it, by the operator or by
    // code, runs its click handler.
    on.onSignal(&settings_, &widgets::ReaderSettings::singleFrequencyChanged,
                &P::CheckBox_SameFreClick);
    on.onSignal(&settings_, &widgets::ReaderSettings::informationWanted,
                &P::Action_GetReaderInformationExecute);
    QObject::connect(&settings_, &widgets::ReaderSettings::informationCleared, this,
                     [this] { clearInformation(); });
}

void ReaderParameterPage::create() {
    fillChannelLists(ComboBox_dminfre, ComboBox_dmaxfre, kUserBand, DecimalSeparator());
    for (int n = kMinScanTime; n <= kMaxScanTime; ++n)
        ComboBox_scantime->addItem(QString::fromStdString(scanTimeText(n)));
    ComboBox_scantime->setCurrentIndex(kDefaultScanTime - kMinScanTime);
    ComboBox_PowerDbm->setCurrentIndex(kMaxListedPower);
    RadioButton_band1->setChecked(true); // runs RadioButton_band1Click
}

void ReaderParameterPage::clearInformation() {
    Edit_Version->clear();
    ISO180006B->setChecked(false);
    EPCC1G2->setChecked(false);
    for (QLineEdit* field : {Edit_powerdBm, Edit_scantime, Edit_dminfre, Edit_dmaxfre})
        field->clear();
    RadioButton_band1->setChecked(true); // rebuilds the lists when another band was selected
}

void ReaderParameterPage::applyBand(int code) {
    ComboBox_dminfre->clear();
    ComboBox_dmaxfre->clear();
    settings_.setSingleFrequency(false);
    fillChannelLists(ComboBox_dminfre, ComboBox_dmaxfre, code, DecimalSeparator());
}

void ReaderParameterPage::RadioButton_band1Click(QObject*) {
    applyBand(0);
}
void ReaderParameterPage::RadioButton_band2Click(QObject*) {
    applyBand(1);
}
void ReaderParameterPage::RadioButton_band3Click(QObject*) {
    applyBand(2);
}
void ReaderParameterPage::RadioButton_band4Click(QObject*) {
    applyBand(3);
}
void ReaderParameterPage::RadioButton_band5Click(QObject*) {
    applyBand(4);
}

} // namespace vq::config
