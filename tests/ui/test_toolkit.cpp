// The toolkit behaviours the handlers rely on: the handler guard and event binding, idle
// action updates, grouped speed buttons, operator-only page changes and close-up events.
#include "log/convert.h"
#include "tests/ui/drop_down.h"
#include "widgets/action_list.h"
#include "widgets/event_binder.h"
#include "widgets/handler_guard.h"
#include "widgets/message_boxes.h"
#include "widgets/toolkit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

using vq::widgets::MessageBoxRecorder;

// A handler target: one handler that fails with a conversion error while fail is set.
class Probe : public QObject {
    Q_OBJECT
public:
    bool fail = true;
    // Counts failed runs as well, since Tick adds to it before it can throw.
    int runs = 0;
    QObject* lastSender = nullptr;

    // The run and its sender are recorded before the conversion throws, so a test can wait for a
    // number of failing ticks and still see who sent them. "1A" fails because StrToInt does not
    // accept the letter.
    void Tick(QObject* Sender) {
        ++runs;
        lastSender = Sender;
        if (fail)
            vq::StrToInt("1A");
    }
};

namespace {

// Runs the event loop until it has blocked at least once (aboutToBlock fires only when the
// loop is about to wait).
void letLoopIdle() {
    // The single shot is the way out of the loop. In the 20 ms before it fires the loop runs out
    // of events and has to wait, which is when the idle updates get their turn.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class ToolkitTest : public QObject {
    Q_OBJECT
private slots:
    void guardReportsEveryFailureOfAnOperatorEvent();
    void guardReportsARepeatingFailureOnceUntilASuccess();
    void timerTicksThatKeepFailingGiveOneReport();
    void bindingListsPendingHandlers();
    void idleUpdateRunsOnlyForActionsOnScreen();
    void linkedControlRunsUpdateThenExecute();
    void actionsKeepTheirPlacesWhoeverAddsThemFirst();
    void speedButtonGroupRaisesOthersWithoutTheirClick();
    void speedButtonAccessibleActionsAreClicks();
    void pageControlSignalsOnlyTheOperatorsChange();
    void closeUpFollowsEveryDropDown();
    void closeUpComesWithThePickedEntryCurrent_data();
    void closeUpComesWithThePickedEntryCurrent();
    void comboEventsComeOnlyFromTheOperator();
};

void ToolkitTest::guardReportsEveryFailureOfAnOperatorEvent() {
    // Must be in place before a handler fails: it records the message boxes, where a real modal
    // box would wait for an answer and stall the test.
    MessageBoxRecorder boxes;
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    vq::widgets::HandlerGuard guard(&owner);
    int after = 0;

    QVERIFY(!guard.run([] { vq::HexToInt(""); }));
    // The same failure again, on purpose: run() reports it a second time, where runRepeating()
    // would keep quiet.
    QVERIFY(!guard.run([] { vq::HexToInt(""); }));
    QVERIFY(guard.run([&] { ++after; }));

    QCOMPARE(boxes.boxes().size(), std::size_t{2});
    QCOMPARE(boxes.boxes()[0].text, QStringLiteral("'$' is not a valid integer value"));
    // The box takes its title from the window the guard was given.
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Owner"));
    QVERIFY(boxes.boxes()[0].icon == vq::widgets::BoxIcon::Error);
    QCOMPARE(after, 1);
}

void ToolkitTest::guardReportsARepeatingFailureOnceUntilASuccess() {
    MessageBoxRecorder boxes;
    vq::widgets::HandlerGuard guard(nullptr);
    // Gives a handler that fails with a message naming the text, so different texts make different
    // failures. The lambda keeps only the pointer, which is enough for string literals.
    const auto failWith = [](const char* text) { return [text] { vq::StrToInt(text); }; };

    // Five failures with the same name and the same text leave one box.
    for (int tick = 0; tick < 5; ++tick)
        guard.runRepeating(QStringLiteral("Timer_G2_Read"), failWith("x"));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("'x' is not a valid integer value")});

    // Another timer, and another text under the same timer, are reported in their own right.
    guard.runRepeating(QStringLiteral("Timer_6B_ReadWrite"), failWith("x"));
    // The first box plus these two make three: a report is held back only when both the timer's
    // name and the text repeat.
    guard.runRepeating(QStringLiteral("Timer_G2_Read"), failWith("y"));
    QCOMPARE(boxes.texts().size(), 3);

    // After a good tick the same failure is news again.
    guard.runRepeating(QStringLiteral("Timer_G2_Read"), [] {});
    // "y" was already reported under this name, yet it gives the fourth box, because the success
    // in between made the guard forget it.
    guard.runRepeating(QStringLiteral("Timer_G2_Read"), failWith("y"));
    QCOMPARE(boxes.texts().size(), 4);
}

void ToolkitTest::timerTicksThatKeepFailingGiveOneReport() {
    MessageBoxRecorder boxes;
    Probe probe;
    vq::widgets::HandlerGuard guard(nullptr);
    vq::widgets::ActionList actions(&probe);
    vq::widgets::EventBinder<Probe> binder(&probe, guard, actions);
    QTimer timer;
    timer.setObjectName(QStringLiteral("Timer_Test_"));
    // An interval of 0 fires on every pass of the event loop, so ten ticks are reached quickly.
    timer.setInterval(0);
    binder.onTimer(&timer, &Probe::Tick);

    timer.start();
    QTRY_VERIFY(probe.runs >= 10);
    timer.stop();
    // At least ten ticks have failed by now, and the list must still hold a single text.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("'1A' is not a valid integer value")});
    QCOMPARE(probe.lastSender, &timer);

    // The window keeps working: a good tick clears the failure, the next one is reported.
    probe.fail = false;
    // Remembered so that the wait below ends only after a tick has succeeded; the success is what
    // lets the same text be reported again.
    const int failedRuns = probe.runs;
    timer.start();
    QTRY_VERIFY(probe.runs > failedRuns);
    timer.stop();
    probe.fail = true;
    timer.start();
    QTRY_COMPARE(boxes.texts().size(), 2);
    timer.stop();
}

void ToolkitTest::bindingListsPendingHandlers() {
    MessageBoxRecorder boxes;
    Probe probe;
    probe.fail = false;
    vq::widgets::HandlerGuard guard(nullptr);
    vq::widgets::ActionList actions(&probe);
    vq::widgets::EventBinder<Probe> binder(&probe, guard, actions);
    QPushButton button;
    QPushButton orphan;

    binder.onClick(&button, &Probe::Tick);
    binder.pending("Action_OpenCOMExecute"); // orphan's handler, still to be written
    // Registered twice to show that unbound() lists a name once.
    binder.pending("Action_OpenCOMExecute");
    QCOMPARE(binder.unbound(), QStringList{QStringLiteral("Action_OpenCOMExecute")});

    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&orphan, Qt::LeftButton); // does nothing
    QCOMPARE(probe.runs, 1);
    QCOMPARE(probe.lastSender, &button);
    // A control without a handler stays silent: clicking it raises no message.
    QVERIFY(boxes.boxes().empty());
}

void ToolkitTest::idleUpdateRunsOnlyForActionsOnScreen() {
    QWidget page;
    vq::widgets::ActionList actions(&page);
    // The arguments are the place in the list, the object name, the tag and the caption.
    QAction* shown = actions.add(0, "Action_Shown", 1, QStringLiteral("Shown"));
    QAction* hidden = actions.add(1, "Action_Hidden", 0, QStringLiteral("Hidden"));
    QAction* unlinked = actions.add(2, "Action_Unlinked", 2, QStringLiteral("Unlinked"));
    auto* visibleButton = new QPushButton(&page);
    auto* hiddenButton = new QPushButton(&page);
    hiddenButton->hide();
    actions.link(visibleButton, shown);
    // The hidden button is linked like the visible one, so only its visibility can account for the
    // difference in the counts.
    actions.link(hiddenButton, hidden);
    int shownUpdates = 0, hiddenUpdates = 0, unlinkedUpdates = 0;
    actions.setUpdate(shown, [&] { ++shownUpdates; });
    actions.setUpdate(hidden, [&] { ++hiddenUpdates; });
    actions.setUpdate(unlinked, [&] { ++unlinkedUpdates; });
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    letLoopIdle();
    // The number of times the loop goes idle is not fixed, so the test asks for at least one
    // update and not for an exact count.
    QVERIFY(shownUpdates > 0);
    QCOMPARE(hiddenUpdates, 0);
    QCOMPARE(unlinkedUpdates, 0);
    // The button was made without a caption and took the action's; a button with its own caption
    // keeps it, as the next test shows.
    QCOMPARE(visibleButton->text(), QStringLiteral("Shown"));
    QCOMPARE(vq::widgets::ActionList::tag(unlinked), 2);
    // The action is a child of the list's owner and can be found there by its name.
    QCOMPARE(page.findChild<QAction*>(QStringLiteral("Action_Hidden")), hidden);

    // Hiding the page is enough to stop the updates, although the button itself was never hidden:
    // a widget is not visible when its parent is not.
    page.hide();
    const int before = shownUpdates;
    letLoopIdle();
    QCOMPARE(shownUpdates, before);
}

void ToolkitTest::linkedControlRunsUpdateThenExecute() {
    QWidget owner;
    vq::widgets::ActionList actions(&owner);
    QAction* action = actions.add(0, "Action_Lock", 0, QStringLiteral("Lock"));
    auto* ownCaption = new QPushButton(QStringLiteral("Check Protect"), &owner);
    actions.link(ownCaption, action);
    QStringList order;
    actions.setUpdate(action, [&] { order << QStringLiteral("update"); });
    QObject::connect(action, &QAction::triggered, [&] { order << QStringLiteral("execute"); });

    // The update runs as part of the click, ahead of the execution, so a handler never acts on a
    // state left from the last idle moment.
    QTest::mouseClick(ownCaption, Qt::LeftButton);
    QCOMPARE(order, (QStringList{QStringLiteral("update"), QStringLiteral("execute")}));
    QCOMPARE(ownCaption->text(), QStringLiteral("Check Protect"));

    action->setEnabled(false); // an update that disables its action stops the execution
    QTest::mouseClick(ownCaption, Qt::LeftButton);
    // The two entries from the first click and one more update make three; a disabled action is
    // not triggered, so no second "execute" follows.
    QCOMPARE(order.size(), 3);
}

void ToolkitTest::actionsKeepTheirPlacesWhoeverAddsThemFirst() {
    // Pages add their actions in the order the pages are made; the list keeps the places.
    QWidget owner;
    vq::widgets::ActionList actions(&owner);
    actions.add(2, "Action_C", 0, QStringLiteral("C"));
    // Places 0 and 1 are still empty, and adding place 0 leaves a gap at 1. The list is gapless
    // only once 0, 1 and 2 are all taken.
    QVERIFY(!actions.gapless());
    actions.add(0, "Action_A", 1, QStringLiteral("A"));
    QVERIFY(!actions.gapless());
    actions.add(1, "Action_B", 0, QStringLiteral("B"));
    QVERIFY(actions.gapless());
    QStringList names;
    for (const QAction* action : actions.actions())
        names << action->objectName();
    // The order follows the places, not the calls, which came as C, A, B.
    QCOMPARE(names, (QStringList{QStringLiteral("Action_A"), QStringLiteral("Action_B"),
                                 QStringLiteral("Action_C")}));
    QCOMPARE(actions.named("Action_A")->text(), QStringLiteral("A"));

    // A place or a name taken twice is the program's fault, and the list stays as it was.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, actions.add(1, "Action_D", 0, QStringLiteral("D")));
    // Place 3 is free, so it is the repeated name that is refused; in the call before, it was the
    // place.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, actions.add(3, "Action_A", 0, QStringLiteral("A")));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, actions.add(-1, "Action_E", 0, QStringLiteral("E")));
    // The refused calls left nothing behind, not even a partly added action.
    QCOMPARE(actions.actions().size(), std::size_t{3});
}

void ToolkitTest::speedButtonGroupRaisesOthersWithoutTheirClick() {
    QWidget box;
    auto* read = new QToolButton(&box);
    auto* write = new QToolButton(&box);
    auto* other = new QToolButton(&box); // another group under the same parent
    // Buttons belong together when they share both the parent and the number, so read and write
    // form group 5 and other stands alone in group 3.
    vq::widgets::joinSpeedButtonGroup(read, 5);
    vq::widgets::joinSpeedButtonGroup(write, 5);
    vq::widgets::joinSpeedButtonGroup(other, 3);
    box.show();
    QSignalSpy readClicks(read, &QToolButton::clicked);
    QSignalSpy writeClicks(write, &QToolButton::clicked);

    // Set down before the clicks, so the later check shows that a click in group 5 leaves group 3
    // alone.
    other->setChecked(true);
    QTest::mouseClick(read, Qt::LeftButton);
    QVERIFY(read->isChecked());
    QTest::mouseClick(write, Qt::LeftButton);
    QVERIFY(write->isChecked());
    // Raised by the click on write without a click of its own, so its handler does not run; the
    // counts below stay at one for each button.
    QVERIFY(!read->isChecked());
    QVERIFY(other->isChecked());
    QCOMPARE(readClicks.count(), 1);
    QCOMPARE(writeClicks.count(), 1);

    QTest::mouseClick(write, Qt::LeftButton); // all up is allowed
    QVERIFY(!write->isChecked() && !read->isChecked());

    read->setChecked(true); // from code: the group follows, no click runs
    write->setChecked(true);
    QVERIFY(!read->isChecked());
    QCOMPARE(readClicks.count(), 1);
    // Both clicks on write came from the mouse, the second one to release it. The setChecked calls
    // added none, because clicked is not emitted for a change made from code.
    QCOMPARE(writeClicks.count(), 2);
}

void ToolkitTest::speedButtonAccessibleActionsAreClicks() {
    QWidget box;
    auto* button = new QToolButton(&box);
    button->setText(QStringLiteral("Read Tags"));
    // Looked up while the button is built, before it joins its group: Qt's interface is cached.
    QVERIFY(QAccessible::queryAccessibleInterface(button));
    vq::widgets::joinSpeedButtonGroup(button, 1);
    box.show();
    QSignalSpy clicks(button, &QToolButton::clicked);
    // Asked for again after the button has joined its group; this must give the interface with the
    // group's behaviour even though one was already looked up.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible && accessible->actionInterface());
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Read Tags"));
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    QVERIFY(accessible->state().checkable && !accessible->state().checked);

    // Press and toggle both act as one full click: the first puts the button down, the second
    // releases it, and each is counted by the spy.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(button->isChecked() && accessible->state().checked);
    QCOMPARE(clicks.count(), 1);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!button->isChecked());
    QCOMPARE(clicks.count(), 2);

    button->setEnabled(false); // as a disabled button ignores the mouse
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!button->isChecked());
    QCOMPARE(clicks.count(), 2);
}

void ToolkitTest::pageControlSignalsOnlyTheOperatorsChange() {
    vq::widgets::PageControl pages;
    // addTab makes the pages children of the control, which deletes them with itself.
    for (const char* caption : {"Read Tags", "Reader Parameter", "Hidden"})
        pages.addTab(new QWidget(), QString::fromLatin1(caption));
    pages.setTabVisible(2, false);
    pages.resize(400, 300);
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));
    QSignalSpy changes(&pages, &vq::widgets::PageControl::pageChangedByOperator);

    // Code may select the hidden tab. Going there and back makes two real changes, where
    // setCurrentIndex(0) alone would make none as page 0 is already current.
    pages.setCurrentIndex(2);
    pages.setCurrentIndex(0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(pages.previousPage(), pages.widget(2)); // the program's changes count too

    QTabBar* bar = pages.tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(pages.currentIndex(), 1);
    QCOMPARE(changes.count(), 1);
    // The signal carries the index of the page changed to.
    QCOMPARE(changes.at(0).at(0).toInt(), 1);
    QCOMPARE(pages.previousPage(), pages.widget(0));

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center()); // no change
    QCOMPARE(changes.count(), 1);

    // From page 1 the next tab would be 2, which is hidden, so the selection wraps round to 0.
    // Backwards from 0 it passes over 2 again and lands on 1.
    QTest::keyClick(&pages, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(pages.currentIndex(), 0); // the hidden tab is skipped
    QCOMPARE(changes.count(), 2);
    QTest::keyClick(&pages, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pages.currentIndex(), 1);
    QCOMPARE(changes.count(), 3);
}

void ToolkitTest::closeUpFollowsEveryDropDown() {
    vq::widgets::CloseUpComboBox combo;
    combo.addItems({QStringLiteral("COM3"), QStringLiteral("COM5")});
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    QSignalSpy closeUps(&combo, &vq::widgets::CloseUpComboBox::closeUp);

    combo.hidePopup(); // not open: nothing closes
    // Leaves time for a signal that is sent late, so the zero below is not just a check made too
    // early.
    QTest::qWait(20);
    QCOMPARE(closeUps.count(), 0);
    QVERIFY(dismissDropDown(&combo)); // closed without a change of selection
    QTRY_COMPARE(closeUps.count(), 1);
    QCOMPARE(combo.currentIndex(), 0);
    // A second signal for the same closing would turn up in this wait and raise the count to two.
    QTest::qWait(20);
    QCOMPARE(closeUps.count(), 1);
}

void ToolkitTest::closeUpComesWithThePickedEntryCurrent_data() {
    QTest::addColumn<PickBy>("by");
    QTest::newRow("mouse") << PickBy::Mouse;
    QTest::newRow("keyboard") << PickBy::Keyboard;
}

void ToolkitTest::closeUpComesWithThePickedEntryCurrent() {
    QFETCH(PickBy, by);
    vq::widgets::CloseUpComboBox combo;
    combo.addItems({QStringLiteral("COM3"), QStringLiteral("COM5"), QStringLiteral("COM7")});
    // Starts in the middle so that both picks change the selection: by keyboard, one Up from 1 to
    // 0, then two Downs from 0 to 2.
    combo.setCurrentIndex(1);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    QStringList currentAtCloseUp;
    // Notes the text that is current at the moment of the signal. If closeUp came as soon as the
    // popup closed, before Qt applied the pick, the first entry would be COM5 instead of COM3.
    connect(&combo, &vq::widgets::CloseUpComboBox::closeUp, &combo,
            [&] { currentAtCloseUp << combo.currentText(); });

    QVERIFY(pickInDropDown(&combo, 0, by));
    QCOMPARE(currentAtCloseUp, QStringList{"COM3"}); // at once, with the pick applied
    QVERIFY(pickInDropDown(&combo, 2, by));
    // Waits for a possible repeat of the signal, which would add a third text.
    QTest::qWait(20);
    QCOMPARE(currentAtCloseUp, (QStringList{"COM3", "COM7"})); // once per closing
}

void ToolkitTest::comboEventsComeOnlyFromTheOperator() {
    MessageBoxRecorder boxes;
    // One probe for each box, so a run shows which of the two events caused it.
    Probe pick, change;
    pick.fail = change.fail = false;
    vq::widgets::HandlerGuard guard(nullptr);
    vq::widgets::ActionList actions(&pick);
    vq::widgets::EventBinder<Probe> pickBinder(&pick, guard, actions);
    vq::widgets::EventBinder<Probe> changeBinder(&change, guard, actions);
    QWidget page;
    auto* list = new QComboBox(&page);     // drop-down list: select event
    auto* editable = new QComboBox(&page); // editable box: change event
    list->addItems({QStringLiteral("902.6 MHz"), QStringLiteral("903 MHz")});
    editable->setEditable(true);
    editable->addItems({QStringLiteral("40ms"), QStringLiteral("50ms")});
    pickBinder.onPick(list, &Probe::Tick);
    changeBinder.onChange(editable, &Probe::Tick);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // The first item is current once the items are added, so these calls do change the selection
    // and the text; the zero counts are not for lack of a change.
    list->setCurrentIndex(1); // the program's own choices run nothing
    editable->setCurrentIndex(1);
    editable->setEditText(QStringLiteral("70ms"));
    QCOMPARE(pick.runs, 0);
    QCOMPARE(change.runs, 0);

    // On a closed list the Up key moves the selection from 1 to 0 and counts as a pick, without
    // the popup being opened.
    QTest::keyClick(list, Qt::Key_Up); // the operator picks with the keyboard
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(pick.runs, 1);
    QCOMPARE(pick.lastSender, list);

    // Clearing from code is not an edit by the operator. The single key typed after it therefore
    // accounts for the one run checked below.
    editable->lineEdit()->clear();
    QTest::keyClicks(editable->lineEdit(), QStringLiteral("9")); // typing changes the text
    QCOMPARE(change.runs, 1);
    QCOMPARE(change.lastSender, editable);
    QVERIFY(boxes.boxes().empty());
}

QTEST_MAIN(ToolkitTest)
#include "test_toolkit.moc"
