#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QAction;

namespace vq::widgets {

// The window's actions, in the order of their places, with their tags, the controls linked to them
// and their update (enabling) handlers. Each page adds its own actions; the place an action takes
// in the list is its own, as its tag is, so the list keeps the window definition's order whichever
// page is made first. Update handlers run when the event loop is about to wait, only
// for actions with a linked control on screen: one hook on the event dispatcher, no timer, so
// an idle window uses no CPU.
class ActionList : public QObject {
    Q_OBJECT
public:
    explicit ActionList(QObject* parent);

    // A new action at place (0 first), a child of the owner (so findChild finds it by name). A
    // place or a name taken before is a fault of the program (std::logic_error).
    QAction* add(int place, const char* name, int tag, const QString& caption);
    // In the order of their places.
    const std::vector<QAction*>& actions() const { return actions_; }
    // Every place from 0 to the last one taken is taken: no page left an action out.
    bool gapless() const;
    // The action of that object name; a name the list lacks is a fault of the program
    // (std::logic_error).
    QAction* named(const char* name) const;
    static int tag(const QAction* action);

    // The control runs the action when clicked. A control without a caption of its own shows the
    // action's caption and follows it.
    void link(QAbstractButton* control, QAction* action);
    QList<QAbstractButton*> controlsOf(const QAction* action) const;

    void setUpdate(QAction* action, std::function<void()> update);
    bool hasUpdate(const QAction* action) const { return updates_.count(action) != 0; }

    // True while a control linked to the action is visible on screen.
    bool onScreen(const QAction* action) const;

    // What a linked control does: the action's update first, then, if the action is enabled,
    // its execute handler (triggered()).
    void execute(QAction* action);

    // The idle pass: every update handler whose action has a control on screen.
    void runIdleUpdates();

private:
    std::vector<QAction*> actions_;
    std::multimap<const QAction*, QAbstractButton*> controls_;
    std::map<const QAction*, std::function<void()>> updates_;
    bool updating_ = false;
};

} // namespace vq::widgets
