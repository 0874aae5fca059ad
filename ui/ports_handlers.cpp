// Port connection: opening (automatic search or a chosen port with a baud-rate search),
// closing and switching between the ports this tool has open.
#include "ui/fUHFReaderdemomain.h"

#include "config/parameter_write.h"
#include "driver/UHFReader_DLL_Head.h"
#include "protocol/codes.h"
#include "ui/builder.h"
#include "ui/message_boxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <array>

namespace {

constexpr std::int32_t kResultComPortOpened = vq::proto::status::PortAlreadyOpen;
constexpr std::int32_t kResultCommunicationError = vq::proto::status::CommError;
constexpr std::uint8_t kAnyReaderAddress = vq::proto::kBroadcastAddress;

// A chosen port is probed from the fastest rate down; code 3 has no rate and is never tried.
constexpr std::array<std::uint8_t, 6> kBaudSearchOrder = {6, 5, 4, 2, 1, 0};

// The reader information says whether a reader really answers on a port just opened.
bool readerUnreachable(std::int32_t infoResult) {
    return infoResult == kResultComPortOpened || infoResult == kResultCommunicationError;
}

} // namespace

std::int32_t TfrmUHFReaderdemomain::PortNumber(const QString& item) {
    const QString text = item.trimmed();
    return StrToInt(text.startsWith(QLatin1String("COM")) ? text.mid(3) : text);
}

// Once the port of a reader that does not answer is closed again, the current port goes back
// to the selected entry of the open-port list, so that later operations do not talk to the port
// just closed while the list and status bar still name the other one.
void TfrmUHFReaderdemomain::returnToSelectedPort() {
    if (ComboBox_AlreadyOpenCOM->count() > 0)
        PortHandle = PortNumber(ComboBox_AlreadyOpenCOM->currentText());
}

bool TfrmUHFReaderdemomain::readerAnswersAfterOpen(vq::ui::WaitCursor& cursor) {
    Action_GetReaderInformationExecute(this);
    if (!readerUnreachable(fLastResult))
        return true;
    cursor.restore();
    inform("Serial Communication Error or Occupied");
    CloseSpecComPort(PortHandle);
    returnToSelectedPort();
    return false;
}

void TfrmUHFReaderdemomain::Action_OpenCOMExecute(QObject*) {
    vq::ui::WaitCursor cursor;
    if (Edit_CmdComAddr->text().isEmpty())
        Edit_CmdComAddr->setText(QStringLiteral("FF"));
    fReaderAddr = static_cast<std::uint8_t>(HexToInt(Edit_CmdComAddr->text()));

    std::int32_t result = 0;
    bool opened = false;
    if (ComboBox_COM->currentIndex() == 0) {
        fBaudIndex = vq::config::baudCodeFromIndex(ComboBox_baud2->currentIndex());
        std::int32_t foundPort = 0;
        result = AutoOpenComPort(&foundPort, &fReaderAddr, fBaudIndex, &PortHandle);
        fOpenedPort = PortHandle;
        opened = result == 0;
    } else {
        const std::int32_t port = PortNumber(ComboBox_COM->currentText());
        for (const std::uint8_t code : kBaudSearchOrder) {
            fBaudIndex = code;
            result = OpenComPort(port, &fReaderAddr, code, &PortHandle);
            fOpenedPort = PortHandle;
            if (result == kResultComPortOpened) {
                cursor.restore();
                inform("COM Opened");
                return;
            }
            if (result == 0) {
                opened = true;
                break;
            }
        }
    }
    if (opened) {
        ComboBox_baud->setCurrentIndex(vq::config::baudIndexFromCode(fBaudIndex));
        if (!readerAnswersAfterOpen(cursor))
            return;
    }
    cursor.restore();

    if (fOpenedPort != -1 && result != kResultComPortOpened &&
        result != kResultCommunicationError) {
        ComboBox_AlreadyOpenCOM->addItem(QStringLiteral("COM%1").arg(fOpenedPort));
        ComboBox_AlreadyOpenCOM->setCurrentIndex(ComboBox_AlreadyOpenCOM->count() - 1);
        fComReady = true;
    }
    if (fOpenedPort == -1 && result == kResultCommunicationError)
        inform("Serial Communication Error");
    if (ComboBox_AlreadyOpenCOM->count() > 0) {
        // Also after a failed attempt: the current port returns to the selected entry.
        fReaderAddr = static_cast<std::uint8_t>(HexToInt(Edit_ComAdr->text()));
        returnToSelectedPort();
    }
    RefreshStatus();
}

std::int32_t TfrmUHFReaderdemomain::reopenPort(std::int32_t port) {
    CloseSpecComPort(port);
    fReaderAddr = kAnyReaderAddress;
    return OpenComPort(port, &fReaderAddr, fBaudIndex, &PortHandle);
}

void TfrmUHFReaderdemomain::Action_CloseCOMExecute(QObject*) {
    ClearLastInfo();
    QComboBox* list = ComboBox_AlreadyOpenCOM;
    if (list->currentIndex() < 0) {
        inform("Please Choose COM Port to close");
        return;
    }
    if (CloseSpecComPort(PortNumber(list->currentText())) != 0) {
        inform("Serial Communication Error");
        return;
    }
    fComReady = false;
    list->removeItem(list->currentIndex());

    // The first remaining port becomes current; it is opened afresh so that whichever reader
    // answers there is found at any address. A port that does not open again is open no longer:
    // it leaves the list, is reported as any failed open is, and the next one is tried, so the
    // list, the status panel and fComReady never name a closed port.
    while (list->count() > 0) {
        const std::int32_t result = reopenPort(PortNumber(list->itemText(0)));
        fOpenedPort = PortHandle;
        if (result == 0) {
            fComReady = true;
            RefreshStatus();
            Action_GetReaderInformationExecute(this);
            break;
        }
        list->removeItem(0);
        inform("Serial Communication Error");
    }
    if (list->count() > 0) {
        list->setCurrentIndex(0);
    } else {
        fOpenedPort = -1;
        list->clear();
        list->repaint();
        RefreshStatus();
    }
}

void TfrmUHFReaderdemomain::ComboBox_AlreadyOpenCOMCloseUp(QObject*) {
    QComboBox* list = ComboBox_AlreadyOpenCOM;
    if (list->count() == 0)
        return;
    if (reopenPort(PortNumber(list->currentText())) != 0) {
        inform("Serial Communication Error");
        return;
    }
    fOpenedPort = PortHandle;
    ClearLastInfo();
    RefreshStatus();
    Action_GetReaderInformationExecute(this);
}

void TfrmUHFReaderdemomain::ComboBox_COMChange(QObject*) {
    ComboBox_baud2->clear();
    if (ComboBox_COM->currentIndex() != 0) {
        // A chosen port is opened by trying every rate.
        ComboBox_baud2->addItem(QStringLiteral("Auto"));
        ComboBox_baud2->setCurrentIndex(0);
        return;
    }
    ComboBox_baud2->addItems(vq::ui::build::listItems(vq::config::baudListItems()));
    ComboBox_baud2->setCurrentIndex(vq::config::kDefaultBaudIndex);
}

void TfrmUHFReaderdemomain::ClearLastInfo() {
    ComboBox_AlreadyOpenCOM->repaint();
    RefreshStatus();
    Edit_Type->clear();
    Edit_Version->clear();
    ISO180006B->setChecked(false);
    EPCC1G2->setChecked(false);
    for (QLineEdit* field : {Edit_ComAdr, Edit_powerdBm, Edit_scantime, Edit_dminfre, Edit_dmaxfre})
        field->clear();
    PageControl1->setCurrentIndex(0);
    RadioButton_band1->setChecked(true); // rebuilds the lists when another band was selected
}
