// The "Reader Parameter" page, laid out in fixed pixels for the 11-pixel font.
#include "ui/fUHFReaderdemomain.h"

#include "config/band_plan.h"
#include "config/reader_info.h"
#include "widgets/builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace vq::widgets::build;

void TfrmUHFReaderdemomain::buildPageReaderParameter() {
    QWidget* page = TabSheet_CMD;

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
    for (int p = 0; p <= vq::config::kMaxListedPower; ++p)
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
    static_assert(std::size(bands) == vq::config::kBandCount);
    for (int i = 0; i < vq::config::kBandCount; ++i) {
        make(*bands[i], GroupBox3, names[i]);
        (*bands[i])->setText(QString::fromLatin1(vq::config::band(i).caption));
        place(*bands[i], 8, tops[i], 113, 17);
    }

    VQ_MAKE(Button1, set);
    Button1->setText(QStringLiteral("Default Parameter"));
    place(Button1, 489, 53, 129, 25);
    VQ_MAKE(Button5, set);
    Button5->setText(QStringLiteral("Set Parameter"));
    place(Button5, 488, 101, 129, 25);

    ActionList1->link(Button3, Action_GetReaderInformation);
    ActionList1->link(Button1, Action_SetReaderInformation_0);
    ActionList1->link(Button5, Action_SetReaderInformation);
}
