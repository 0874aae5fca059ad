// Port connection: opening (automatic search or a chosen port with a baud-rate search),
// closing and switching between the ports this tool has open.
#include "ports/ports_page.h"

#include "config/parameter_write.h"
#include "driver/UHFReader_DLL_Head.h"
#include "log/convert.h"
#include "ports/port_rules.h"
#include "protocol/codes.h"
#include "widgets/builder.h"
#include "widgets/message_boxes.h"
#include "widgets/reader_settings.h"
#include "widgets/toolkit.h"
#include "widgets/wait_cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <vector>

namespace vq::ports {

std::int32_t PortsPage::PortNumber(const QString& item) {
    return vq::StrToInt(portNumberText(item.toStdString()));
}

// Once the port of a reader that does not answer is closed again, the current port goes back
// to the selected entry of the open-port list, so that later operations do not talk to the port
// just closed while the list and status bar still name the other one.
void PortsPage::returnToSelectedPort() {
    if (ComboBox_AlreadyOpenCOM->count() > 0)
        connection_.madeCurrent(PortNumber(ComboBox_AlreadyOpenCOM->currentText()));
}

void PortsPage::readReaderInformation() {
    services().model<widgets::ReaderSettings>().readInformation();
}

bool PortsPage::readerAnswersAfterOpen(widgets::WaitCursor& cursor) {
    readReaderInformation();
    if (!ports::readerUnreachable(fLastResult))
        return true;
    cursor.restore();
    inform(ports::kTextUnreachable);
    CloseSpecComPort(PortHandle());
    returnToSelectedPort();
    return false;
}

void PortsPage::Action_OpenCOMExecute(QObject*) {
    widgets::WaitCursor cursor;
    if (Edit_CmdComAddr->text().isEmpty())
        Edit_CmdComAddr->setText(QStringLiteral("FF"));
    fReaderAddr = static_cast<std::uint8_t>(HexToInt(Edit_CmdComAddr->text()));

    std::int32_t result = 0;
    bool opened = false;
    if (ComboBox_COM->currentIndex() == 0) {
        connection_.baudChosen(config::baudCodeFromIndex(ComboBox_baud2->currentIndex()));
        std::int32_t foundPort = 0;
        std::int32_t handle = PortHandle();
        result = AutoOpenComPort(&foundPort, &fReaderAddr, connection_.fBaudIndex(), &handle);
        connection_.tried(handle);
        opened = result == 0;
    } else {
        const std::int32_t port = PortNumber(ComboBox_COM->currentText());
        const ports::BaudSearch search = ports::searchBaud([&](std::uint8_t code) {
            connection_.baudChosen(code);
            std::int32_t handle = PortHandle();
            const std::int32_t tried = OpenComPort(port, &fReaderAddr, code, &handle);
            connection_.tried(handle);
            return tried;
        });
        result = search.result;
        if (search.alreadyOpen()) {
            cursor.restore();
            inform(ports::kTextAlreadyOpen);
            return;
        }
        opened = search.opened();
    }
    if (opened) {
        services().model<widgets::ReaderSettings>().setBaudItem(
            config::baudIndexFromCode(connection_.fBaudIndex()));
        if (!readerAnswersAfterOpen(cursor))
            return;
    }
    cursor.restore();

    const std::int32_t openedPort = connection_.fOpenedPort();
    if (ports::listsOpenedPort(openedPort, result)) {
        ComboBox_AlreadyOpenCOM->addItem(QStringLiteral("COM%1").arg(openedPort));
        ComboBox_AlreadyOpenCOM->setCurrentIndex(ComboBox_AlreadyOpenCOM->count() - 1);
        connection_.listed();
    }
    if (ports::reportsCommunicationError(openedPort, result))
        inform(ports::kTextCommunicationError);
    if (ComboBox_AlreadyOpenCOM->count() > 0) {
        // Also after a failed attempt: the current port returns to the selected entry.
        fReaderAddr = static_cast<std::uint8_t>(
            HexToInt(services().model<widgets::ReaderSettings>().address()));
        returnToSelectedPort();
    }
    RefreshStatus();
}

std::int32_t PortsPage::reopenPort(std::int32_t port, std::int32_t& handle) {
    CloseSpecComPort(port);
    fReaderAddr = proto::kBroadcastAddress;
    handle = PortHandle();
    return OpenComPort(port, &fReaderAddr, connection_.fBaudIndex(), &handle);
}

void PortsPage::Action_CloseCOMExecute(QObject*) {
    ClearLastInfo();
    QComboBox* list = ComboBox_AlreadyOpenCOM;
    if (list->currentIndex() < 0) {
        inform(ports::kTextChoosePortToClose);
        return;
    }
    if (CloseSpecComPort(PortNumber(list->currentText())) != 0) {
        inform(ports::kTextCommunicationError);
        return;
    }
    connection_.closed();
    list->removeItem(list->currentIndex());

    // The first remaining port becomes current, opened afresh so that whichever reader answers
    // there is found at any address; the ports that do not open again leave the list.
    std::vector<std::int32_t> remaining;
    remaining.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i)
        remaining.push_back(PortNumber(list->itemText(i)));
    const ports::ReopenWalk walk = ports::reopenFirstAnswering(
        remaining,
        [&](std::int32_t port) {
            std::int32_t handle = 0;
            const std::int32_t result = reopenPort(port, handle);
            connection_.tried(handle);
            return result;
        },
        [&](std::int32_t) {
            list->removeItem(0);
            inform(ports::kTextCommunicationError);
        });
    if (walk.reopened) {
        connection_.listed();
        RefreshStatus();
        readReaderInformation();
    }
    if (list->count() > 0) {
        list->setCurrentIndex(0);
    } else {
        connection_.noneOpen();
        list->clear();
        list->repaint();
        RefreshStatus();
    }
}

void PortsPage::ComboBox_AlreadyOpenCOMCloseUp(QObject*) {
    QComboBox* list = ComboBox_AlreadyOpenCOM;
    if (list->count() == 0)
        return;
    std::int32_t handle = 0;
    if (reopenPort(PortNumber(list->currentText()), handle) != 0) {
        connection_.switchFailed(handle);
        inform(ports::kTextCommunicationError);
        return;
    }
    connection_.tried(handle);
    ClearLastInfo();
    RefreshStatus();
    readReaderInformation();
}

void PortsPage::ComboBox_COMChange(QObject*) {
    ComboBox_baud2->clear();
    if (ComboBox_COM->currentIndex() != 0) {
        // A chosen port is opened by trying every rate.
        ComboBox_baud2->addItem(QStringLiteral("Auto"));
        ComboBox_baud2->setCurrentIndex(0);
        return;
    }
    ComboBox_baud2->addItems(widgets::build::listItems(config::baudListItems()));
    ComboBox_baud2->setCurrentIndex(config::kDefaultBaudIndex);
}

void PortsPage::ClearLastInfo() {
    ComboBox_AlreadyOpenCOM->repaint();
    RefreshStatus();
    widgets::ReaderSettings& settings = services().model<widgets::ReaderSettings>();
    settings.setType(QString());
    settings.setAddress(QString());
    ports_.showFirstPage();
    // The information fields of "Reader Parameter", and the User band there.
    settings.clearInformation();
}

} // namespace vq::ports
