#pragma once

#include "ports/connection.h"
#include "ports/port_controls.h"
#include "ports/port_services.h"
#include "widgets/event_binder.h"
#include "widgets/page.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

namespace vq::widgets {
class WaitCursor;
}

namespace vq::ports {

// The controls, actions and timers of TabSheet1, under the window definition's names. The page
// holds them privately; tests read them through PortsPage::controls().
struct PortsPageControls {
    QLabel* Label_Type = nullptr;
    QLineEdit* Edit_Type = nullptr;
    QLabel* Label_ComAdr = nullptr;
    QLineEdit* Edit_ComAdr = nullptr;
    QLabel* Label_NewComAdr = nullptr;
    QLineEdit* Edit_NewComAdr = nullptr;
    QLabel* Label_baud = nullptr;
    QComboBox* ComboBox_baud = nullptr;
    QCheckBox* CheckBox_SameFre = nullptr;
    QLabel* Label_COM = nullptr;
    QComboBox* ComboBox_COM = nullptr;
    QLabel* Label_CmdComAddr = nullptr;
    QLineEdit* Edit_CmdComAddr = nullptr;
    QLabel* Label_baud2 = nullptr;
    QComboBox* ComboBox_baud2 = nullptr;
    QGroupBox* GroupBox11 = nullptr; // "List EPC of Tags"
    QTreeWidget* ListView_EPC = nullptr;

    // The port controls on "Read Tags".
    widgets::CloseUpComboBox* ComboBox_AlreadyOpenCOM = nullptr;

    QAction* Action_OpenCOM = nullptr;
    QAction* Action_CloseCOM = nullptr;

    // Not in the window definition: the tag list's context menu, which hands the list on.
    QMenu* ListView_EPCMenu = nullptr;
    QAction* CopyEPC = nullptr;     // "Copy EPC": the row under the pointer
    QAction* CopyAll = nullptr;     // "Copy all": every row, as the list shows it
    QAction* SaveListCsv = nullptr; // "Save list as CSV..."
};

// TabSheet1 (tab hidden) with the port controls: the reader's type and address, the port and baud
// selectors of an open, the tag list of the tags seen, and the port handlers: open (automatic
// search, or the chosen port with a baud-rate search), close, switch between the open ports; the
// open-port list, status panel 1 and fComReady follow. Its controls are named as the window
// definition names them.
class PortsPage : public widgets::Page, private PortsPageControls {
    Q_OBJECT
public:
    using Events = widgets::EventBinder<PortsPage>;

    PortsPage(widgets::PageServices& services, PortServices& ports, QWidget* parent = nullptr);

    QStringList unboundHandlers() const override { return binder_.unbound(); }
    const PortsPageControls& controls() const { return *this; }

    void InitComList();
    void InitReaderList();
    void RefreshStatus();

    void Action_OpenCOMExecute(QObject* Sender);
    void Action_CloseCOMExecute(QObject* Sender);
    void ComboBox_AlreadyOpenCOMCloseUp(QObject* Sender);
    void ComboBox_COMChange(QObject* Sender);
    // Blanks the reader information fields and returns to "Read Tags" and the User band.
    void ClearLastInfo();
    // Reads the reader's information (on "Reader Parameter"); fLastResult holds the driver's
    // result afterwards.
    void readReaderInformation();
    // The COM number of a port item: " COM12" of the port selector, "COM12" of the open-port
    // list. Throws vq::ConvertError when the item names no number.
    static std::int32_t PortNumber(const QString& item);

    // Row procedures of the tag list. Column counts sub-items: sub-item 0 is the "ID" column,
    // 1 the length byte, 2 the count ("Times"). UpdateReadCount moves the count on when the
    // sub-item already shows Text, else shows Text and restarts the count at "1".
    static void UpdateReadCount(QTreeWidgetItem* Item, int Column, const QString& Text);
    static void SetSubItemIfChanged(QTreeWidgetItem* Item, int Column, const QString& Text);

    // The tag list's context menu: the EPC of the row under the pointer, every row as the list
    // shows it (tab between columns, a line per row), or the list as CSV in a file (EPC, reads,
    // first and last seen, URI when the EPC decodes).
    void CopyEPCClick(QObject* Sender);
    void CopyAllClick(QObject* Sender);
    void SaveListCsvClick(QObject* Sender);

private:
    void build();
    void bindEvents();
    void bindReaderSettings();
    void bindTagsSeen();
    void buildTagListMenu();
    void showTagListMenu(const QPoint& at);
    // The creation defaults: the port list, the baud choices, the status panels.
    void create();

    // After an open: asks the reader for its information; when none answers, says so, closes the
    // port again and makes the listed port current once more. Returns whether a reader answered.
    bool readerAnswersAfterOpen(widgets::WaitCursor& cursor);
    // The selected entry of the open-port list becomes the current port (when there is one).
    void returnToSelectedPort();
    // Closes port and opens it afresh at any reader address with fBaudIndex, so that whichever
    // reader answers there is found, and a baud rate written since is picked up. The result of
    // the open; handle receives the driver's handle.
    std::int32_t reopenPort(std::int32_t port, std::int32_t& handle);

    PortServices& ports_;
    Connection& connection_;

    // When each row of the tag list was first and last read, row i the list's row i.
    struct SeenTimes {
        std::chrono::system_clock::time_point first;
        std::chrono::system_clock::time_point last;
    };
    std::vector<SeenTimes> seenTimes_;
    QTreeWidgetItem* menuRow_ = nullptr; // the row the context menu was opened on

    Events binder_;
};

} // namespace vq::ports
