#pragma once

#include "widgets/event_binder.h"
#include "widgets/page.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TfrmUHFProgress;

namespace vq::widgets {
class ReaderSettings;
}

namespace vq::config {

// What the page keeps of the reader between its queries.
struct ReaderParameterState {
    double fMinFreqMHz = 0; // the reader's current range, worked out by the information query
    double fMaxFreqMHz = 0;
};

// The controls, actions and timers of "Reader Parameter", under the window definition's names. The
// page holds them privately; tests read them through ReaderParameterPage::controls().
struct ReaderParameterControls {
    QGroupBox* GroupBox_ReaderInfo = nullptr;
    QCheckBox* ISO180006B = nullptr;
    QCheckBox* EPCC1G2 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit_Version = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Edit_powerdBm = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit_scantime = nullptr;
    QLabel* Label14 = nullptr;
    QLineEdit* Edit_dminfre = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* Edit_dmaxfre = nullptr;
    QPushButton* Button3 = nullptr; // "Get Reader Info", Action_GetReaderInformation
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* ComboBox_PowerDbm = nullptr;
    QLabel* Label15 = nullptr;
    QComboBox* ComboBox_dminfre = nullptr; // tag 0
    QLabel* Label16 = nullptr;
    QComboBox* ComboBox_dmaxfre = nullptr; // tag 1
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox_scantime = nullptr;
    QGroupBox* GroupBox3 = nullptr; // "Band Select"
    QRadioButton* RadioButton_band1 = nullptr;
    QRadioButton* RadioButton_band2 = nullptr;
    QRadioButton* RadioButton_band3 = nullptr;
    QRadioButton* RadioButton_band4 = nullptr;
    QRadioButton* RadioButton_band5 = nullptr;
    QPushButton* Button1 = nullptr; // "Default Parameter", Action_SetReaderInformation_0
    QPushButton* Button5 = nullptr; // "Set Parameter", Action_SetReaderInformation

    QAction* Action_GetReaderInformation = nullptr;
    QAction* Action_SetReaderInformation = nullptr;
    QAction* Action_SetReaderInformation_0 = nullptr;

    // The hidden progress window of parameter writing, a window of its own.
    TfrmUHFProgress* frmUHFProgress = nullptr;
};

// The "Reader Parameter" page (TabSheet_CMD): the reader's information, the band and frequency
// choice, and the parameter writes with their progress window. Its controls are named as the
// window definition names them. The reader's type, addresses, baud rate and single-frequency box
// show on TabSheet1; the page works with them through widgets::ReaderSettings, which also carries
// the steps the port handlers take here.
class ReaderParameterPage : public widgets::Page,
                            private ReaderParameterState,
                            private ReaderParameterControls {
    Q_OBJECT
public:
    using Events = widgets::EventBinder<ReaderParameterPage>;

    explicit ReaderParameterPage(widgets::PageServices& services, QWidget* parent = nullptr);
    ~ReaderParameterPage() override;

    QStringList unboundHandlers() const override { return binder_.unbound(); }
    const ReaderParameterControls& controls() const { return *this; }
    void windowClosing() override;
    const ReaderParameterState& operation() const { return *this; }

    // Reads the reader's information into "Reader Information" and the parameter controls;
    // fLastResult holds the driver's result afterwards. Also run after every open and write.
    void Action_GetReaderInformationExecute(QObject* Sender);
    // "Get Reader Info", "Set Parameter" and "Default Parameter" follow fComReady.
    void Action_GetReaderInformationUpdate(QObject* Sender);
    // Operator picks in a frequency list (the sender's tag tells which one).
    void ComboBox_dfreSelect(QObject* Sender);
    void CheckBox_SameFreClick(QObject* Sender);
    // "Set Parameter" (Action_SetReaderInformation) or "Default Parameter" (any other sender).
    void Action_SetReaderInformationExecute(QObject* Sender);
    // The band radio buttons rebuild both frequency lists for their band.
    void RadioButton_band1Click(QObject* Sender);
    void RadioButton_band2Click(QObject* Sender);
    void RadioButton_band3Click(QObject* Sender);
    void RadioButton_band4Click(QObject* Sender);
    void RadioButton_band5Click(QObject* Sender);

    // The decimal separator of the system's number settings, for frequency texts; '.' when it
    // is not a single ASCII character.
    static char DecimalSeparator();

private:
    void build();
    void bindEvents();
    // The creation defaults of the page's lists and band.
    void create();
    void applyBand(int code);
    // ClearLastInfo's part: the information fields blanked, the User band selected.
    void clearInformation();

    widgets::ReaderSettings& settings_;

    Events binder_;
};

} // namespace vq::config
