// The window shell: start-up state, key filter, command log, page change, close query,
// clipboard, web link and band lists.
#include "config/fUHFProgress.h"
#include "log/convert.h"
#include "tests/ui/window_harness.h"
#include "widgets/page.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <utility>

namespace {
// The hidden progress window of parameter writing, a top-level window of its own.
TfrmUHFProgress* progressWindow() {
    // Returns nullptr when no such window exists, which the start-up check tests before using it.
    // A second match aborts the run, because the caller could not tell which of the two it had
    // been given.
    TfrmUHFProgress* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<TfrmUHFProgress*>(top)) {
            if (found)
                qFatal("more than one progress window");
            found = progress;
        }
    }
    return found;
}
} // namespace

// Receives the URLs the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival and compared as a whole list, so a link that opened twice would
    // show up as a second entry.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by the string "open" through the meta-object, so renaming
    // it or moving it out of the slots section breaks webLinkOpensTheMakersAddress at run time,
    // not at compile time.
    void open(const QUrl& url) { urls << url; }
};

// Qt Test runs each private slot as a test. A slot ending in _data only supplies rows: it runs
// first, and its partner then runs once for each row, reading the columns by name with QFETCH. A
// new test therefore has to be declared among the private slots, while helpers and data members
// belong under plain private.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and before each data row, so a row starts from an untouched window and
    // cannot see what an earlier row changed.
    void init() { h = std::make_unique<WindowHarness>(); }
    // Destroying the harness here, and not by the next assignment in init, means the old window is
    // gone before the next one is built. Two alive at once could also give progressWindow() two
    // matches.
    void cleanup() { h.reset(); }

    void frameAtStartUp();
    void listsAtStartUp_data();
    void listsAtStartUp();
    void editsAtStartUp_data();
    void editsAtStartUp();
    void captionsKeepTheirBlanksAndLineBreaks_data();
    void captionsKeepTheirBlanksAndLineBreaks();
    void keyFilterServesTheHexEditsOnly();
    void readerAddressShowsInUpperCase();
    void keyFilter_data();
    void keyFilter();
    void addCmdLog_data();
    void addCmdLog();
    void conversionsTreatBytesAsLatin1();
    void operatorLeavingReadTagsStopsEveryLoopQuietly();
    void operatorLeavingTabSheet2ForReadTagsStopsItsLoops();
    void programPageChangeRunsNothing();
    void togglesRunTheirClickHandlerHoweverPressed_data();
    void togglesRunTheirClickHandlerHoweverPressed();
    void closeQuerySetsTheFlagAndCloses();
    void copyToClipboard_data();
    void copyToClipboard();
    void webLinkOpensTheMakersAddress();
    void bandClickRebuildsTheFrequencyLists_data();
    void bandClickRebuildsTheFrequencyLists();
    void selectingTheSelectedBandChangesNothing();

private:
    // Empty between cleanup and the next init. The toggle test empties it early, and cleanup's
    // reset of an empty pointer does nothing.
    std::unique_ptr<WindowHarness> h;
};

// Only reads the window and operates nothing, so a failure here points at construction. The
// comparisons stop at the first mismatch, and later ones are then not reached.
void WindowTest::frameAtStartUp() {
    TfrmUHFReaderdemomain& w = h->w();
    QCOMPARE(w.windowTitle(), QStringLiteral("Velquist UHF USB Tool"));
    QCOMPARE(w.size(), QSize(678, 514));
    // As wide as the window and 514 - 495 = 19 pixels less high.
    QCOMPARE(shell(w).PageControl1->size(), QSize(678, 495));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    // QFontInfo tells the size of the font really in use, while QFont would only repeat what was
    // asked for.
    QCOMPARE(QFontInfo(w.font()).pixelSize(), 11);

    // Pages in order; only the first two show a tab; the window opens on "Read Tags".
    const QList<QWidget*> pages = {shell(w).TabSheet_EPCC1G2, shell(w).TabSheet_CMD,
                                   shell(w).TabSheet_6B, named<QWidget>(w, "TabSheet1"),
                                   named<QWidget>(w, "TabSheet2")};
    const QStringList captions = {"Read Tags", "Reader Parameter", "18000-6B Test", "TabSheet1",
                                  "TabSheet2"};
    // Compared before the loop, because the loop walks the expected pages only and would pass over
    // an extra page at the end.
    QCOMPARE(shell(w).PageControl1->count(), pages.size()); // a new page is listed here
    for (int i = 0; i < pages.size(); ++i) {
        QCOMPARE(shell(w).PageControl1->widget(i), pages[i]);
        QCOMPARE(shell(w).PageControl1->tabText(i), captions[i]);
        // True for indexes 0 and 1, false for 2 to 4. A hidden tab keeps its index, so indexOf
        // still finds TabSheet2 at 4 while it cannot be clicked.
        QCOMPARE(shell(w).PageControl1->isTabVisible(i), i < 2);
    }
    QCOMPARE(shell(w).PageControl1->currentWidget(), shell(w).TabSheet_EPCC1G2);

    QCOMPARE(w.StatusText(0), QString());
    QCOMPARE(w.StatusText(1), QStringLiteral("COM Closed"));
    QCOMPARE(w.StatusText(2), QStringLiteral("Velquist Software"));
    QCOMPARE(shell(w).StatusBar1Panels[0]->width(), 400);
    QCOMPARE(shell(w).StatusBar1Panels[1]->width(), 80);
    // The first two panels have an exact width; the third has only a lower bound and may be wider.
    QVERIFY(shell(w).StatusBar1Panels[2]->minimumWidth() >= 100);

    // The name travels with the timer as a plain C string so that QVERIFY2 can print which timer
    // was found running.
    struct TimerCase {
        QTimer* timer;
        const char* name;
        int interval;
    };
    for (const auto& t :
         {TimerCase{named<QTimer>(w, "Timer_Test_"), "Timer_Test_", 50},
          TimerCase{named<QTimer>(w, "Timer_Test_6B"), "Timer_Test_6B", 50},
          TimerCase{named<QTimer>(w, "Timer_G2_Alarm"), "Timer_G2_Alarm", 200},
          TimerCase{named<QTimer>(w, "Timer_G2_Read"), "Timer_G2_Read", 200},
          TimerCase{named<QTimer>(w, "Timer_6B_ReadWrite"), "Timer_6B_ReadWrite", 200}}) {
        QCOMPARE(t.timer->objectName(), QString::fromLatin1(t.name));
        QCOMPARE(t.timer->interval(), t.interval);
        // The timers exist from the start but must stand still until an operator starts a loop.
        QVERIFY2(!t.timer->isActive(), t.name);
    }

    // The action list: names and tags in order.
    const std::pair<const char*, int> expectedActions[] = {
        {"Action_GetReaderInformation", 1},
        {"Action_OpenCOM", 0},
        {"Action_OpenRf", 1},
        {"Action_CloseCOM", 0},
        {"Action_CloseRf", 1},
        {"Action_WriteComAdr", 1},
        {"Action_WriteInventoryScanTime", 1},
        {"Action_OpenTestMode", 0},
        {"Action_CloseTestMode", 0},
        {"Action_GetSystemInformation", 2},
        {"Action_SetReaderInformation", 0},
        {"Action_SetReaderInformation_0", 0},
        {"Action_Inventory", 0},
        {"Action_ShowOrChangeData", 0},
        {"Action_SetProtectState", 0},
        {"Action_DestroyCard", 0},
        {"Action_Inventroy_6B", 0},
        {"Action_Query_6B", 0},
        {"Action_WriteData_6B", 0},
        {"Action_ReadData_6B", 0},
        {"Action_LockByte_6B", 0},
        {"Action_CheckLock_6B", 0},
        {"Action_Query2_6B", 0},
        {"Action_ShowOrChangeData_write", 0},
        {"Action_ShowOrChangeData_BlockErase", 0},
        {"Action_SetReadProtect_G2", 0},
        {"Action_RemoveReadProtect_G2", 0},
        {"Action_SetMultiReadProtect_G2", 0},
        {"Action_CheckReadProtected_G2", 0},
        {"Action_SetEASAlarm_G2", 0},
        {"Action_CheckEASAlarm_G2", 0},
        {"Action_LockUserBlock_G2", 0},
        {"Action_WriteEPC_G2", 0}};
    const auto& actions = shell(w).ActionList1->actions();
    // The sizes have to agree before the loop, which uses the same index for both lists and would
    // otherwise read past the end of expectedActions.
    QCOMPARE(actions.size(), std::size(expectedActions));
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // Compared position by position and letter by letter: a renamed action fails here, and so
        // does one that moved.
        QCOMPARE(actions[i]->objectName(), QString::fromLatin1(expectedActions[i].first));
        QCOMPARE(vq::widgets::ActionList::tag(actions[i]), expectedActions[i].second);
        // The tag is read a second time straight from the QAction, which holds ActionList::tag to
        // the value stored as the action's data.
        QCOMPARE(actions[i]->data().toInt(), expectedActions[i].second);
    }
    // Buttons that show their action's caption have one; the others keep their own.
    for (QPushButton* b :
         {named<QPushButton>(w, "Button_DataWrite"), named<QPushButton>(w, "Button_BlockErase"),
          named<QPushButton>(w, "Button_SetProtectState"),
          named<QPushButton>(w, "Button_DestroyCard"), named<QPushButton>(w, "Button_WriteEPC_G2"),
          named<QPushButton>(w, "Button_SetReadProtect_G2"),
          named<QPushButton>(w, "Button_SetMultiReadProtect_G2"),
          named<QPushButton>(w, "Button_RemoveReadProtect_G2"),
          named<QPushButton>(w, "Button_CheckReadProtected_G2"),
          named<QPushButton>(w, "Button_SetEASAlarm_G2"),
          named<QPushButton>(w, "Button_LockUserBlock_G2")})
        QVERIFY2(!b->text().isEmpty(), qPrintable(b->objectName()));
    QCOMPARE(portControls(w).Button2->text(), QStringLiteral("Open USB Port"));
    // The two blanks before "Protect" are part of the caption and have to survive edits of the
    // text.
    QCOMPARE(named<QPushButton>(w, "Button14")->text(),
             QStringLiteral("Permanently Write  Protect"));
    // isHidden is true for a control that was hidden itself. isVisible would be false for the
    // other buttons too as long as the window has not been shown, and so would prove nothing.
    QVERIFY(named<QPushButton>(w, "Button11")->isHidden() &&
            named<QPushButton>(w, "Button12")->isHidden());

    // Connection state defaults.
    QCOMPARE(w.connection().fOpenedPort(), -1);
    // The stored address starts at 0 although Edit_CmdComAddr starts with the text "FF"; the two
    // are separate start values.
    QCOMPARE(w.operation().fReaderAddr, std::uint8_t{0});
    // -1 stands for "no tag error". AddCmdLog adds no ErrorCode line for it and puts the field
    // back to it after each of the calls tested below.
    QCOMPARE(w.operation().fTagError, -1);
    // Not a row of the baud lists: those have five entries, rows 0 to 4, so 5 must not be used as
    // an index into them.
    QCOMPARE(w.connection().fBaudIndex(), std::uint8_t{5});
    QVERIFY(!w.operation().fAppClosing && !w.connection().fComReady());
    QCOMPARE(w.PortHandle(), 0);

    // Selections made at creation, and what stays hidden.
    for (QRadioButton* r :
         {named<QRadioButton>(w, "RadioButton_band1"), named<QRadioButton>(w, "NoAlarm_G2"),
          named<QRadioButton>(w, "Byone_6B"), named<QRadioButton>(w, "Different_6B"),
          named<QRadioButton>(w, "P_EPC"), named<QRadioButton>(w, "C_TID"),
          named<QRadioButton>(w, "DestroyCode"), named<QRadioButton>(w, "NoProect"),
          named<QRadioButton>(w, "NoProect2")})
        QVERIFY2(r->isChecked(), qPrintable(r->objectName()));
    // Stays unchecked at the start; bandClickRebuildsTheFrequencyLists checks it first to see that
    // a change of band clears it again.
    QVERIFY(!named<QCheckBox>(w, "CheckBox_SameFre")->isChecked());
    QVERIFY(named<QLabel>(w, "Label_Alarm")->isHidden());
    for (QToolButton* b :
         {named<QToolButton>(w, "SpeedButton_Query"), named<QToolButton>(w, "SpeedButton_Read_G2"),
          named<QToolButton>(w, "SpeedButton_CheckAlarm_G2"),
          named<QToolButton>(w, "SpeedButton_Query_6B"),
          named<QToolButton>(w, "SpeedButton_Read_6B"),
          named<QToolButton>(w, "SpeedButton_Write_6B")})
        QVERIFY2(b->isCheckable() && !b->isChecked(), qPrintable(b->objectName()));

    // The pointer is tested first, so a missing window fails the check instead of crashing it. The
    // window is built along with the main one and waits hidden.
    QVERIFY(progressWindow() && !progressWindow()->isVisible());
    QCOMPARE(progressWindow()->size(), QSize(303, 43));
    // The bar sits in the middle across the window: 14 pixels on its left and 303 - 14 - 275 = 14
    // on its right.
    QCOMPARE(progressWindow()->ProgressBar1->geometry(), QRect(14, 11, 275, 22));
    QCOMPARE(progressWindow()->ProgressBar1->maximum(), 120);

    // Handlers are bound by member pointer (a typo does not compile); no event is left without
    // its handler.
    QCOMPARE(w.unboundHandlers(), QStringList());
}

// The order of the columns is the order in which row() streams its values, and their types have to
// match the QFETCH lines of listsAtStartUp exactly. A mismatch shows only when the test runs.
void WindowTest::listsAtStartUp_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("editable");
    // The object name serves as the row's tag as well, so a failing row names its control. Lists
    // are taken as not editable unless a row says otherwise.
    const auto row = [](const char* name, int count, const char* first, const char* last,
                        const char* selected, bool editable = false) {
        QTest::newRow(name) << QString::fromLatin1(name) << count << QString::fromLatin1(first)
                            << QString::fromLatin1(last) << QString::fromLatin1(selected)
                            << editable;
    };
    // 63 entries make 62 steps, and (927.4 - 902.6) / 62 gives 0.4 MHz a step. The second entry is
    // therefore 903.0, which the extra check in listsAtStartUp wants written as "903 MHz".
    row("ComboBox_dminfre", 63, "902.6 MHz", "927.4 MHz", "902.6 MHz");
    // The same 63 entries as the minimum list, but with the last one selected, so that the two
    // lists together span the whole band.
    row("ComboBox_dmaxfre", 63, "902.6 MHz", "927.4 MHz", "927.4 MHz");
    // The factors 3 to 255 give 253 entries, so an entry's index is its factor less 3: "30*100ms"
    // is at index 27.
    row("ComboBox_scantime", 253, "3*100ms", "255*100ms", "30*100ms");
    // From 40 to 300 in tens gives 27 entries. The list is editable, so its text need not be one
    // of them.
    row("ComboBox_IntervalTime", 27, "40ms", "300ms", "50ms", true);
    row("ComboBox_IntervalTime_6B", 27, "40ms", "300ms", "50ms", true);
    // Each entry names two neighbouring blocks and starts two further on: 0, 2, 4 and so on up to
    // 12, seven entries in all.
    row("ComboBox_BlockNum", 7, "0 and 1", "12 and 13", "0 and 1", true);
    row("ComboBox_PowerDbm", 14, "0", "13", "13");
    row("ComboBox_baud", 5, "9600bps", "115200bps", "57600bps");
    row("ComboBox_baud2", 5, "9600bps", "115200bps", "57600bps");
    // The blank in front belongs to the item text. Thirteen entries leave room for " AUTO" and
    // twelve ports.
    row("ComboBox_COM", 13, " AUTO", " COM12", " AUTO");
    // With a count of 0 the test asks for items 0 and -1. QComboBox answers an index outside its
    // range with an empty string, so empty lists need no branch of their own.
    row("ComboBox_AlreadyOpenCOM", 0, "", "", "");
    for (const char* epc : {"ComboBox_EPC1", "ComboBox_EPC2", "ComboBox_EPC3", "ComboBox_EPC4",
                            "ComboBox_EPC5", "ComboBox_EPC6", "ComboBox_ID1_6B"})
        row(epc, 0, "", "", "");
}

void WindowTest::listsAtStartUp() {
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, selected);
    QFETCH(bool, editable);
    auto* list = h->w().findChild<QComboBox*>(name);
    // findChild gives nullptr for a name it does not know. QVERIFY then leaves the test before the
    // pointer is used.
    QVERIFY(list);
    QCOMPARE(list->count(), count);
    QCOMPARE(list->itemText(0), first);
    QCOMPARE(list->itemText(count - 1), last);
    QCOMPARE(list->currentText(), selected);
    QCOMPARE(list->isEditable(), editable);
    if (name == QLatin1String("ComboBox_dminfre"))
        QCOMPARE(list->itemText(1), QStringLiteral("903 MHz")); // no decimal point when whole
}

void WindowTest::editsAtStartUp_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("hexFiltered");
    // As with the lists, the object name is also the row's tag. The last value says whether the
    // edit carries the key filter.
    const auto row = [](const char* name, const char* text, int maxLength, bool hex) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text) << maxLength
                            << hex;
    };
    const int none = 32767; // QLineEdit's own limit
    // Two characters hold one byte in hex, so "FF" already fills the edit; a row of keyFilter_data
    // relies on that.
    row("Edit_CmdComAddr", "FF", 2, true);
    row("Edit_NewComAdr", "", 2, true);
    row("Edit_WordPtr", "00", 2, true);
    row("Edit_Len", "12", 3, true);
    row("Edit_WriteData", "0000", none, true);
    // Seven passwords share one row shape: eight hex characters are four bytes, and the default of
    // eight zeros fills the edit completely.
    for (const char* pwd :
         {"Edit_AccessCode1", "Edit_AccessCode2", "Edit_AccessCode3", "Edit_AccessCode4",
          "Edit_AccessCode5", "Edit_AccessCode6", "Edit_DestroyCode"})
        row(pwd, "00000000", 8, true);
    // 60 hex characters are 30 bytes, the most this edit takes. Edit_WriteData has no limit of its
    // own.
    row("Edit_WriteEPC", "0000", 60, true);
    row("Edit_Query_StartAddress_6B", "0", 3, true);
    // 16 hex characters are 8 bytes.
    row("Edit_ConditionContent_6B", "00", 16, true);
    row("Edit_StartAddress_6B", "00", 2, true);
    row("Edit_Len_6B", "12", 2, true);
    row("Edit_WriteData_6B", "0000", none, true);
    // These three take any key. keyFilter_data uses Edit2 to show that a "g" gets through where no
    // filter is set.
    row("Edit1", "", none, false);
    row("Edit2", "00", none, false);
    row("Edit3", "00", none, false);
}

void WindowTest::editsAtStartUp() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(bool, hexFiltered);
    auto* edit = h->w().findChild<QLineEdit*>(name);
    QVERIFY(edit);
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->maxLength(), maxLength);
    // An edit without this property gives an invalid QVariant, which toBool turns into false, so
    // "not set" and "set to false" count the same. Only the mark is read here; keyFilter tests
    // what the filter does.
    QCOMPARE(edit->property("hexKeyFilter").toBool(), hexFiltered);
}

// The texts are compared character by character. Doubled blanks, blanks at the end and the line
// break written as \r\n all count, so an editor or tool that trims strings would break these rows.
void WindowTest::captionsKeepTheirBlanksAndLineBreaks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const auto row = [](const char* name, const char* caption) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(caption);
    };
    row("Label22", "You must install USB driver before using this program");
    row("Label11", "Last Tag Read:");
    row("Label4", "Max InventoryScanTime:");
    row("Label14", "Min.Frequency:");
    row("CheckBox_SameFre", "Single Frequency Point ");
    row("Label19", "Address of Tag Data(Word/Hex):");
    row("Label9", "Access Password (8 Hex):");
    row("NoProect", "Readable and  writeable from any state");
    row("GroupBox23", "Write EPC(Random write one tag in the antenna)");
    row("GroupBox22", "Lock Block for User (Permanently Lock)");
    row("Label32", "Access Password\r\n(8 Hex):");
    row("Label35", "Access Password\r\n(8 Hex):");
    row("Label36", "Address of Tag Data\r\n(Word):");
    row("Label37", "Access Password\r\n(8 Hex):");
    row("Label28", "Address of Tag Data(0-223):");
    row("Label34", "Condition(<=8 Hex Number):");
    row("Label30", "Start/Protect Address\r\n(00-E9)(Hex):   ");
    row("Label31", "Length of Data:\r\n(1-32/Byte/D)      ");
    row("Label29", "Write Data (1-32 Byte/Hex):           ");
    row("Button14", "Permanently Write  Protect");
}

void WindowTest::captionsKeepTheirBlanksAndLineBreaks() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    // Looked up as a plain QWidget because the rows mix labels, buttons and group boxes, which
    // keep their caption in different properties.
    QWidget* control = h->w().findChild<QWidget*>(name);
    QVERIFY(control);
    QString shown;
    // QAbstractButton covers push buttons, check boxes and radio buttons alike. A control of
    // another kind fails the row, so a wrong name cannot pass with an empty caption.
    if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        shown = box->title();
    else
        QFAIL("no caption");
    QCOMPARE(shown, caption);
}

// editsAtStartUp looks only at the edits it lists. This test searches the whole window, the inner
// edits of editable combo boxes included, so a filter set on one edit too many is found as well.
void WindowTest::keyFilterServesTheHexEditsOnly() {
    QStringList filtered;
    for (const QLineEdit* edit : h->w().findChildren<QLineEdit*>())
        if (edit->property("hexKeyFilter").toBool())
            filtered << edit->objectName();
    // findChildren returns the edits in the order of the widget tree. Both lists are sorted so
    // that moving a control on a page does not fail the test.
    filtered.sort();
    QStringList expected = {"Edit_WriteData_6B",
                            "Edit_StartAddress_6B",
                            "Edit_Len_6B",
                            "Edit_Query_StartAddress_6B",
                            "Edit_ConditionContent_6B",
                            "Edit_CmdComAddr",
                            "Edit_NewComAdr",
                            "Edit_AccessCode1",
                            "Edit_AccessCode2",
                            "Edit_AccessCode3",
                            "Edit_AccessCode4",
                            "Edit_AccessCode5",
                            "Edit_AccessCode6",
                            "Edit_DestroyCode",
                            "Edit_WriteEPC",
                            "Edit_WordPtr",
                            "Edit_Len",
                            "Edit_WriteData"};
    expected.sort();
    QCOMPARE(filtered, expected);
}

void WindowTest::readerAddressShowsInUpperCase() {
    QLineEdit* edit = named<QLineEdit>(h->w(), "Edit_CmdComAddr");
    // Pasting through the context menu passes the key filter by; the edit still shows capitals.
    edit->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("fe"));
    // paste() is called on the edit itself, so no key event takes place and the filter has no part
    // in the result. The capitals must come from the edit's own text handling.
    edit->paste();
    QCOMPARE(edit->text(), QStringLiteral("FE"));
    // Text set from code has to be turned into capitals too, which a filter on keys alone would
    // not do.
    edit->setText(QStringLiteral("a1"));
    QCOMPARE(edit->text(), QStringLiteral("A1"));
    // Emptied first, because the edit takes two characters at most and "A1" would leave no room
    // for the typed one.
    edit->setText(QString());
    QTest::keyClicks(edit, QStringLiteral("b"));
    QCOMPARE(edit->text(), QStringLiteral("B"));
}

void WindowTest::keyFilter_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed"); // characters typed; empty: the key below is pressed
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selected"); // the whole text selected before the key
    QTest::addColumn<QString>("after");
    // Rows of typed characters carry key 0 and no modifiers; keyFilter does not use either when
    // there is text to type.
    const auto type = [](const char* tag, const char* edit, const char* typed, const char* before,
                         const char* after) {
        QTest::newRow(tag) << QString::fromLatin1(edit) << QString::fromLatin1(typed) << 0 << 0
                           << QString::fromLatin1(before) << false << QString::fromLatin1(after);
    };
    // Rows of a single key leave the typed text empty, which is how keyFilter knows to press the
    // key. They can also ask for the text to be selected, as cut and copy need a selection to act
    // on.
    const auto press = [](const char* tag, const char* edit, int key, int modifiers,
                          const char* before, bool selected, const char* after) {
        QTest::newRow(tag) << QString::fromLatin1(edit) << QString() << key << modifiers
                           << QString::fromLatin1(before) << selected << QString::fromLatin1(after);
    };
    type("digits and upper-case hex", "Edit_WriteData", "09AF", "", "09AF");
    type("b becomes B", "Edit_WriteData", "b", "1", "1B");
    type("a to f become upper case", "Edit_AccessCode4", "abcdef", "", "ABCDEF");
    type("g swallowed", "Edit_WriteData", "g", "12", "12");
    type("blank swallowed", "Edit_WriteData", " ", "12", "12");
    type("minus swallowed", "Edit_WriteData", "-", "12", "12");
    // "A" passes the filter and is then refused by the edit, which is full with two characters.
    // The filter must not write into the edit past that limit.
    type("length limit still holds", "Edit_CmdComAddr", "A", "FF", "FF");
    type("unfiltered mask field", "Edit2", "g", "0", "0g");
    press("Enter swallowed", "Edit_WriteData", Qt::Key_Return, Qt::NoModifier, "12", false, "12");
    // The filter has to let editing keys through: with the cursor at the end, "12" loses its last
    // character and becomes "1".
    press("backspace deletes", "Edit_WriteData", Qt::Key_Backspace, Qt::NoModifier, "12", false,
          "1");
    // keyFilter puts "AB" on the clipboard beforehand, so a paste that got through would give
    // "12AB".
    press("Ctrl+V pastes nothing", "Edit_WriteData", Qt::Key_V, Qt::ControlModifier, "12", false,
          "12");
    // The whole text is selected, so a cut that got through would empty the edit and put "12" on
    // the clipboard; keyFilter checks both.
    press("Ctrl+X cuts nothing", "Edit_WriteData", Qt::Key_X, Qt::ControlModifier, "12", true,
          "12");
    // Copying leaves the edit as it is in any case. What decides this row is the clipboard, which
    // must still hold "AB" and not "12".
    press("Ctrl+C copies nothing", "Edit_WriteData", Qt::Key_C, Qt::ControlModifier, "12", true,
          "12");
    // The text cannot show whether the key worked, so keyFilter also looks at the cursor for this
    // row: it starts at 2 and must end at 0.
    press("cursor keys still move", "Edit_WriteData", Qt::Key_Home, Qt::NoModifier, "12", false,
          "12");
}

void WindowTest::keyFilter() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, before);
    QFETCH(bool, selected);
    QFETCH(QString, after);
    // Set for each row, so that one value serves two purposes: it is what a paste would insert,
    // and a copy or cut that got through would replace it.
    QGuiApplication::clipboard()->setText(QStringLiteral("AB"));
    auto* field = h->w().findChild<QLineEdit*>(edit);
    QVERIFY(field);
    field->setText(before); // cursor at the end
    if (selected)
        field->selectAll();
    QSignalSpy enters(field, &QLineEdit::returnPressed); // Enter is swallowed before the edit
    // keyClicks sends one key event for each character, so each passes the filter by itself:
    // "abcdef" arrives as six keys.
    if (!typed.isEmpty())
        QTest::keyClicks(field, typed);
    else
        QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(field->text(), after);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("AB"));
    QCOMPARE(enters.count(), 0);
    // True for the Home row alone. The rows of typed text carry key 0.
    if (key == Qt::Key_Home)
        QCOMPARE(field->cursorPosition(), 0);
}

void WindowTest::addCmdLog_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("tagError");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("box"); // empty: no box
    // The caption stands in quotation marks straight after the time, with no blanks around it. The
    // time is compared as well, so the harness has to supply a clock that stands at 09:15:02.
    QTest::newRow("success") << "Write EPC" << 0 << -1 << "09:15:02\"Write EPC\"successfully"
                             << "";
    // A result of 0 decides alone: the 4 passed as tag error appears neither in the line nor in a
    // box, but the field is still put back to -1.
    QTest::newRow("success ignores a tag error")
        << "Write" << 0 << 4 << "09:15:02\"Write\"successfully"
        << "";
    // On failure the caption is left out, and the line gives the code with its text in
    // parentheses. Without a tag error no box is shown.
    QTest::newRow("failure without tag error")
        << "Query Tag" << 0xFB << -1 << "09:15:02Command Response=0xFB(No Tag Operable)"
        << "";
    // A code that has no text keeps its empty parentheses, and 6 is padded to two digits.
    QTest::newRow("code without text") << "Read" << 0x06 << -1 << "09:15:02Command Response=0x06()"
                                       << "";
    // The box and the log line share this text; only the line has the time in front of it.
    const QString locked = QStringLiteral("Command Response=0xFC(Tag Return ErrorCode)\r\n"
                                          "ErrorCode=0x04(Memory Locked and unwritable)");
    QTest::newRow("tag error") << "Write" << 0xFC << 4 << "09:15:02" + locked << locked;
    // Two digits are the least width, not a limit: 0x1FF keeps its three digits and is not cut to
    // 0xFF.
    const QString wide = QStringLiteral("Command Response=0xFC(Tag Return ErrorCode)\r\n"
                                        "ErrorCode=0x1FF()");
    QTest::newRow("three-digit tag error") << "Write" << 0xFC << 0x1FF << "09:15:02" + wide << wide;
}

void WindowTest::addCmdLog() {
    QFETCH(QString, caption);
    QFETCH(int, result);
    QFETCH(int, tagError);
    QFETCH(QString, line);
    QFETCH(QString, box);
    TfrmUHFReaderdemomain& w = h->w();
    // A line written while the box is open is replaced by the caller's own line afterwards.
    h->boxes.onShow = [&](const vq::widgets::BoxRequest&) { w.SetStatusText(0, "meanwhile"); };
    // The field gets the same value as the argument, so in the rows with a tag error the later
    // comparison with -1 proves that AddCmdLog resets it.
    arrange(w).fTagError = tagError;

    // The command name shows up in none of the expected lines. The result is narrowed to a byte,
    // while the tag error stays an int because 0x1FF does not fit one.
    w.AddCmdLog(QStringLiteral("SomeCommand"), caption, static_cast<std::uint8_t>(result),
                tagError);

    QCOMPARE(w.StatusText(0), line);
    QCOMPARE(w.operation().fTagError, -1);
    if (box.isEmpty()) {
        QVERIFY(h->boxes.boxes().empty());
    } else {
        // The size is compared before element 0 is read, so a box that failed to appear gives a
        // failed check and no access outside the container.
        QCOMPARE(h->boxes.boxes().size(), std::size_t{1});
        QCOMPARE(h->boxes.boxes()[0].title, QStringLiteral("Error Information"));
        QCOMPARE(h->boxes.boxes()[0].text, box);
        QVERIFY(h->boxes.boxes()[0].buttons == vq::widgets::BoxButtons::Ok);
        QVERIFY(h->boxes.boxes()[0].icon == vq::widgets::BoxIcon::Information);
    }
}

void WindowTest::conversionsTreatBytesAsLatin1() {
    // Chosen for the places where a conversion goes wrong: a zero in the middle, where C string
    // handling would stop, and two values above 0x7F, which UTF-8 decoding would not keep as
    // single characters.
    const std::uint8_t bytes[] = {0x41, 0x00, 0xE9, 0xFF};
    const QString chars = vq::widgets::Page::getStr(bytes, 4);
    QCOMPARE(chars.size(), 4);
    QCOMPARE(chars.at(1).unicode(), char16_t(0));
    QCOMPARE(chars.at(2).unicode(), char16_t(0xE9));
    // The way back gives the four bytes again, two digits each, with the zero byte as "00".
    QCOMPARE(vq::widgets::Page::getHexStr(chars), QStringLiteral("4100E9FF"));

    std::array<std::uint8_t, 4> buf{};
    // The filling shows later which bytes getCharStr has written and which it left alone.
    buf.fill(0xEE);
    // "1A" is converted to one byte. "G0" is no hex pair, so the conversion stops there, returns 1
    // and leaves the second byte at 0xEE.
    QCOMPARE(vq::widgets::Page::getCharStr(QStringLiteral("1AG0"), buf), std::size_t{1});
    QCOMPARE(buf[0], std::uint8_t{0x1A});
    QCOMPARE(buf[1], std::uint8_t{0xEE});
    // Five pairs for a buffer of four bytes: the result is 4, and the fifth pair is dropped
    // without writing past the end.
    QCOMPARE(vq::widgets::Page::getCharStr(QStringLiteral("0102030405"), buf), std::size_t{4});
    // The euro sign makes the first pair invalid, so nothing is converted. It lies outside Latin-1
    // and must not be reduced to some byte that passes for a digit.
    QCOMPARE(vq::widgets::Page::getCharStr(QString::fromUtf8("\u20AC1"), buf), std::size_t{0});

    // E is 14, so 14 * 16 + 9 = 233.
    QCOMPARE(vq::widgets::Page::HexToInt(QStringLiteral("E9")), 233);
    // An empty text raises an error and does not count as 0, so callers that read an edit have to
    // expect the exception.
    QVERIFY_THROWS_EXCEPTION(vq::ConvertError, vq::widgets::Page::StrToInt(QString()));
}

void WindowTest::operatorLeavingReadTagsStopsEveryLoopQuietly() {
    TfrmUHFReaderdemomain& w = h->w();
    w.show();
    // The tab is clicked with the mouse, so the window has to be on screen with its tab bar laid
    // out before tabRect gives a usable place.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QToolButton*> toggles = {named<QToolButton>(w, "SpeedButton_Query"),
                                         named<QToolButton>(w, "SpeedButton_CheckAlarm_G2"),
                                         named<QToolButton>(w, "SpeedButton_Read_G2"),
                                         named<QToolButton>(w, "SpeedButton_Write_6B"),
                                         named<QToolButton>(w, "SpeedButton_Query_6B")};
    QList<QSignalSpy*> clicks;
    for (QToolButton* b : toggles) {
        // setChecked presses the button down without the clicked signal, so its handler does not
        // run and the timers stay under the control of this test.
        b->setChecked(true);
        clicks << new QSignalSpy(b, &QToolButton::clicked);
    }
    const QList<QTimer*> timers = {
        named<QTimer>(w, "Timer_Test_"), named<QTimer>(w, "Timer_Test_6B"),
        named<QTimer>(w, "Timer_G2_Alarm"), named<QTimer>(w, "Timer_G2_Read"),
        named<QTimer>(w, "Timer_6B_ReadWrite")};
    // With a minute to go, no timer fires during the test. One found stopped was stopped by the
    // change of page.
    for (QTimer* t : timers)
        t->start(60000);
    // A line of its own, so that anything logged while the loops are being stopped would be
    // noticed.
    w.SetStatusText(0, QStringLiteral("last line"));

    QTabBar* bar = shell(w).PageControl1->tabBar();
    // A real mouse click, because only a change made by the operator stops the loops;
    // programPageChangeRunsNothing covers the change from code.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());

    QCOMPARE(shell(w).PageControl1->currentWidget(), shell(w).TabSheet_CMD);
    for (QTimer* t : timers)
        QVERIFY2(!t->isActive(), qPrintable(t->objectName()));
    // clicks was filled in the order of toggles, so one index serves both.
    for (int i = 0; i < toggles.size(); ++i) {
        QVERIFY2(!toggles[i]->isChecked(), qPrintable(toggles[i]->objectName()));
        QCOMPARE(clicks[i]->count(), 0); // released without running their stop steps
    }
    QCOMPARE(w.StatusText(0), QStringLiteral("last line"));
    qDeleteAll(clicks);

    // Back on "Read Tags" only the 6B query loop is stopped.
    named<QTimer>(w, "Timer_Test_")->start(60000);
    // Both timers were stopped by the first change of page, so they are started again to see which
    // of them the way back stops.
    named<QTimer>(w, "Timer_Test_6B")->start(60000);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QVERIFY(named<QTimer>(w, "Timer_Test_")->isActive());
    QVERIFY(!named<QTimer>(w, "Timer_Test_6B")->isActive());
}

void WindowTest::operatorLeavingTabSheet2ForReadTagsStopsItsLoops() {
    TfrmUHFReaderdemomain& w = h->w();
    // Without this call TabSheet2 has no visible tab, and the click below would have nothing to
    // hit.
    w.ShowAllPages();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTabBar* bar = shell(w).PageControl1->tabBar();
    QTest::mouseClick(
        bar, Qt::LeftButton, {},
        bar->tabRect(shell(w).PageControl1->indexOf(named<QWidget>(w, "TabSheet2"))).center());
    // Makes sure the click arrived. Otherwise the test would go on to leave a page it had never
    // reached.
    QCOMPARE(shell(w).PageControl1->currentWidget(), named<QWidget>(w, "TabSheet2"));

    // "Read" and "Check Alarm" pressed on TabSheet2; "Read Tags" down as well, from code.
    const QList<QToolButton*> stopped = {named<QToolButton>(w, "SpeedButton_Read_G2"),
                                         named<QToolButton>(w, "SpeedButton_CheckAlarm_G2")};
    QList<QSignalSpy*> clicks;
    // As above, the buttons go down without their handlers, and each spy is connected only after
    // that.
    for (QToolButton* b : stopped) {
        b->setChecked(true);
        clicks << new QSignalSpy(b, &QToolButton::clicked);
    }
    // The counterpart to the two stopped buttons: it belongs to the page being entered and has to
    // stay down with its timer running.
    named<QToolButton>(w, "SpeedButton_Query")->setChecked(true);
    for (QTimer* t : {named<QTimer>(w, "Timer_G2_Read"), named<QTimer>(w, "Timer_G2_Alarm"),
                      named<QTimer>(w, "Timer_Test_")})
        t->start(60000);
    w.SetStatusText(0, QStringLiteral("last line"));

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(shell(w).PageControl1->currentWidget(), shell(w).TabSheet_EPCC1G2);
    QVERIFY(!named<QTimer>(w, "Timer_G2_Read")->isActive());
    QVERIFY(!named<QTimer>(w, "Timer_G2_Alarm")->isActive());
    for (int i = 0; i < stopped.size(); ++i) {
        QVERIFY2(!stopped[i]->isChecked(), qPrintable(stopped[i]->objectName()));
        QCOMPARE(clicks[i]->count(), 0); // released without running their stop steps
    }
    QCOMPARE(w.StatusText(0), QStringLiteral("last line"));
    qDeleteAll(clicks);
    // "Read Tags" follows the rule of its own page: arriving there stops nothing of it.
    QVERIFY(named<QTimer>(w, "Timer_Test_")->isActive());
    QVERIFY(named<QToolButton>(w, "SpeedButton_Query")->isChecked());

    // Arriving on "Read Tags" from another page leaves "Read" alone, as before.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    // Pressed only after the page with index 1 has been reached, because leaving "Read Tags" by
    // that click stops this very loop.
    named<QToolButton>(w, "SpeedButton_Read_G2")->setChecked(true);
    named<QTimer>(w, "Timer_G2_Read")->start(60000);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QVERIFY(named<QTimer>(w, "Timer_G2_Read")->isActive());
    QVERIFY(named<QToolButton>(w, "SpeedButton_Read_G2")->isChecked());
}

void WindowTest::programPageChangeRunsNothing() {
    TfrmUHFReaderdemomain& w = h->w();
    named<QToolButton>(w, "SpeedButton_Query")->setChecked(true);
    named<QTimer>(w, "Timer_Test_")->start(60000);
    // Leaves "Read Tags" just as an operator might, but from code. The loop and its button must be
    // untouched by this change and by the next one, which goes to a page whose tab is hidden.
    shell(w).PageControl1->setCurrentWidget(shell(w).TabSheet_CMD);
    shell(w).PageControl1->setCurrentWidget(shell(w).TabSheet_6B);
    QVERIFY(named<QTimer>(w, "Timer_Test_")->isActive());
    QVERIFY(named<QToolButton>(w, "SpeedButton_Query")->isChecked());
}

namespace {

// What a press of a toggle leaves behind in a fresh window: the toggle, every loop's timer, the
// log line, the boxes shown and the driver calls made.
QStringList afterPress(const char* toggle, const std::function<void(QToolButton*)>& press) {
    // A harness of its own gives each way of pressing the same starting point. It ends with the
    // function, so the windows of two calls do not exist side by side.
    WindowHarness fresh;
    TfrmUHFReaderdemomain& w = fresh.w();
    QToolButton* button = named<QToolButton>(w, toggle);
    // No loop may tick in between: what is compared is what the press itself did.
    const char* timers[] = {"Timer_Test_", "Timer_Test_6B", "Timer_6B_ReadWrite", "Timer_G2_Alarm",
                            "Timer_G2_Read"};
    // Set to an hour before the press. A tick in between would add driver calls or log lines
    // depending on how fast the machine is, and the lists could no longer be compared.
    for (const char* timer : timers)
        named<QTimer>(w, timer)->setInterval(3600 * 1000);
    press(button);
    // The results are kept as text, so lists from two windows can be compared with == and a
    // failure shows the entry that differs. The state is written as a number: "down 1" or "down
    // 0".
    QStringList seen{QStringLiteral("down %1").arg(button->isChecked())};
    for (const char* timer : timers)
        seen << QStringLiteral("%1 %2").arg(timer).arg(named<QTimer>(w, timer)->isActive());
    seen << QStringLiteral("log ") + w.StatusText(0) << fresh.boxes.texts();
    // The calls go in by name, in order and with repeats, so a handler that ran twice gives a
    // different list from one that ran once.
    for (const std::string& call : vq::fake::callNames())
        seen << QString::fromStdString(call);
    return seen;
}

void accessibleAction(QToolButton* button, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible && accessible->actionInterface());
    // Asked for by name before it is used, so a button that does not offer the action is recorded
    // as a failure with its own message.
    QVERIFY(accessible->actionInterface()->actionNames().contains(action));
    accessible->actionInterface()->doAction(action);
}

} // namespace

// Every toggle of the window: the speed buttons that stay down while their loop runs.
const std::pair<const char*, const char*> kToggles[] = {
    {"Read Tags", "SpeedButton_Query"},           {"Query by one (6B)", "SpeedButton_Query_6B"},
    {"Read (6B)", "SpeedButton_Read_6B"},         {"Write (6B)", "SpeedButton_Write_6B"},
    {"Read (tag memory)", "SpeedButton_Read_G2"}, {"Check Alarm", "SpeedButton_CheckAlarm_G2"},
};

void WindowTest::togglesRunTheirClickHandlerHoweverPressed_data() {
    QTest::addColumn<int>("row");
    // The row carries an index into kToggles, and the readable first name becomes its tag. A
    // toggle added to the table is tested without any change here.
    for (int i = 0; i < static_cast<int>(std::size(kToggles)); ++i)
        QTest::newRow(kToggles[i].first) << i;
}

void WindowTest::togglesRunTheirClickHandlerHoweverPressed() {
    QFETCH(int, row);
    const char* toggle = kToggles[row].second;
    h.reset(); // one fresh window per way of pressing
    // The mouse click sets the standard that the keyboard and both accessibility actions are
    // measured against.
    const QStringList clicked =
        afterPress(toggle, [](QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); });
    // The handler leaves a trace a toggle from code (which runs none) does not.
    QVERIFY(clicked != afterPress(toggle, [](QToolButton* b) { b->toggle(); }));
    QCOMPARE(afterPress(toggle, [](QToolButton* b) { QTest::keyClick(b, Qt::Key_Space); }),
             clicked);
    QCOMPARE(afterPress(toggle,
                        [](QToolButton* b) {
                            accessibleAction(b, QAccessibleActionInterface::pressAction());
                        }),
             clicked);
    // The toggle action must leave the same trace as a click, whereas toggle() called from code,
    // as above, must not.
    QCOMPARE(afterPress(toggle,
                        [](QToolButton* b) {
                            accessibleAction(b, QAccessibleActionInterface::toggleAction());
                        }),
             clicked);
}

void WindowTest::closeQuerySetsTheFlagAndCloses() {
    TfrmUHFReaderdemomain& w = h->w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // close() returns true only if the window accepted the close event, so a handler that refused
    // to close would fail here.
    QVERIFY(w.close());
    QVERIFY(w.operation().fAppClosing);
    QVERIFY(!w.isVisible());
    QVERIFY(vq::fake::calls().empty()); // open ports are not closed at exit
}

void WindowTest::copyToClipboard_data() {
    QTest::addColumn<QString>("lastTag");
    QTest::newRow("a value") << "305419896";
    // An empty text has to replace the clipboard too: "stale" must be gone after the click, so the
    // copy may not be skipped for an empty value.
    QTest::newRow("empty") << "";
}

void WindowTest::copyToClipboard() {
    QFETCH(QString, lastTag);
    TfrmUHFReaderdemomain& w = h->w();
    QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
    named<QLineEdit>(w, "Edit1")->setText(lastTag);
    QTest::mouseClick(named<QPushButton>(w, "Button6"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), lastTag);
}

void WindowTest::webLinkOpensTheMakersAddress() {
    UrlCatcher catcher;
    // Catches http addresses for the whole process, so the click reaches the catcher and starts no
    // browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    TfrmUHFReaderdemomain& w = h->w();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(named<vq::widgets::ClickableLabel>(w, "Label21"), Qt::LeftButton);
    // Removed before the comparisons, since a failing one leaves the function at once. The catcher
    // is a local object, and the handler must not outlive it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://www.velquist.example"))});
    QCOMPARE(named<vq::widgets::ClickableLabel>(w, "Label21")->text(),
             QStringLiteral("www.velquist.example"));
}

void WindowTest::bandClickRebuildsTheFrequencyLists_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    // 20 channels make 19 steps of 0.25 MHz: 920.125 + 19 * 0.25 = 924.875. The first band has no
    // row because it is selected at the start and listsAtStartUp covers it.
    QTest::newRow("Chinese band2") << "RadioButton_band2" << 20 << "920.125 MHz"
                                   << "924.875 MHz";
    // 49 steps of 0.5 MHz: 902.75 + 24.5 = 927.25.
    QTest::newRow("US band") << "RadioButton_band3" << 50 << "902.75 MHz"
                             << "927.25 MHz";
    // 31 steps of 0.2 MHz: 917.1 + 6.2 = 923.3.
    QTest::newRow("Korean band") << "RadioButton_band4" << 32 << "917.1 MHz"
                                 << "923.3 MHz";
    // 14 steps of 0.2 MHz: 865.1 + 2.8 = 867.9.
    QTest::newRow("EU band") << "RadioButton_band5" << 15 << "865.1 MHz"
                             << "867.9 MHz";
}

void WindowTest::bandClickRebuildsTheFrequencyLists() {
    QFETCH(QString, band);
    QFETCH(int, channels);
    QFETCH(QString, first);
    QFETCH(QString, last);
    TfrmUHFReaderdemomain& w = h->w();
    // Checked beforehand, so that the last line of the test proves the change of band cleared it.
    named<QCheckBox>(w, "CheckBox_SameFre")->setChecked(true);
    // Set from code and without a mouse click, so the lists must follow the change of the radio
    // button's state. Each row starts with the first band selected, which makes this a real
    // change.
    w.findChild<QRadioButton*>(band)->setChecked(true);
    for (QComboBox* list :
         {named<QComboBox>(w, "ComboBox_dminfre"), named<QComboBox>(w, "ComboBox_dmaxfre")}) {
        QCOMPARE(list->count(), channels);
        QCOMPARE(list->itemText(0), first);
        QCOMPARE(list->itemText(channels - 1), last);
    }
    // After a rebuild the selection spans the whole band: the lowest channel as minimum and the
    // highest as maximum, which for the US band means rows 0 and 49.
    QCOMPARE(named<QComboBox>(w, "ComboBox_dminfre")->currentIndex(), 0);
    QCOMPARE(named<QComboBox>(w, "ComboBox_dmaxfre")->currentIndex(), channels - 1);
    QVERIFY(!named<QCheckBox>(w, "CheckBox_SameFre")->isChecked());
}

void WindowTest::selectingTheSelectedBandChangesNothing() {
    TfrmUHFReaderdemomain& w = h->w();
    named<QRadioButton>(w, "RadioButton_band5")->setChecked(true);
    // Row 5 here and row 9 below exist among the 15 channels of this band and differ from 0 and
    // 14, the rows a rebuild would select.
    named<QComboBox>(w, "ComboBox_dminfre")->setCurrentIndex(5);
    named<QComboBox>(w, "ComboBox_dmaxfre")->setCurrentIndex(9);
    named<QRadioButton>(w, "RadioButton_band5")->setChecked(true);
    // Setting a checked button again from code gives no signal, but a click on it still emits
    // clicked. A handler tied to clicks would rebuild the lists here and lose both selections.
    QTest::mouseClick(named<QRadioButton>(w, "RadioButton_band5"), Qt::LeftButton);
    QCOMPARE(named<QComboBox>(w, "ComboBox_dminfre")->currentIndex(), 5);
    QCOMPARE(named<QComboBox>(w, "ComboBox_dmaxfre")->currentIndex(), 9);
}

// Supplies main() with an application object and runs the slots of WindowTest. The .moc file is
// included after it because classes with Q_OBJECT are defined in this source file, and their
// meta-object code needs to see the definitions.
QTEST_MAIN(WindowTest)
#include "test_window.moc"
