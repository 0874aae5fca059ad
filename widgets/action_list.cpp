/*
 * Keeps a window's actions sorted by place and runs their update and execute handlers. A linked
 * control's click goes through execute, which runs the action's update and then triggers the
 * action if it is enabled. The same updates also run from the event dispatcher just before it
 * blocks, for actions with a visible linked control. Place and tag live as dynamic properties on
 * the action itself, while controls and updates are maps keyed by the action's pointer.
 */
#include "widgets/action_list.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QThread>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vq::widgets {

namespace {
constexpr char kTagProperty[] = "tag";
constexpr char kPlaceProperty[] = "place";

int placeOf(const QAction* action) {
    return action->property(kPlaceProperty).toInt();
}
} // namespace

ActionList::ActionList(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ActionList1"));
    // The thread has a dispatcher only once the application object exists; a list made earlier
    // gets no idle pass, and its updates run only through execute.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &ActionList::runIdleUpdates);
}

QAction* ActionList::add(int place, const char* name, int tag, const QString& caption) {
    const auto at = std::lower_bound(
        actions_.begin(), actions_.end(), place,
        [](const QAction* action, int wanted) { return placeOf(action) < wanted; });
    // lower_bound yields the first action at or after the wanted place, so only that one can be a
    // duplicate: with places 0, 2, 5 a wanted 2 finds 2 and throws, while a wanted 3 finds 5 and
    // goes in before it.
    if (place < 0 || (at != actions_.end() && placeOf(*at) == place))
        throw std::logic_error(std::string("the action list's place ") + std::to_string(place) +
                               " is taken or invalid (" + name + ")");
    for (const QAction* action : actions_)
        if (action->objectName() == QLatin1String(name))
            throw std::logic_error(std::string("the window has two actions ") + name);
    auto* action = new QAction(caption, parent());
    action->setObjectName(QString::fromLatin1(name));
    action->setData(tag);
    action->setProperty(kTagProperty, tag);
    action->setProperty(kPlaceProperty, place);
    actions_.insert(at, action);
    return action;
}

bool ActionList::gapless() const {
    // Places are distinct, never negative and sorted, so the last one plus one equals the count
    // only without gaps: 0, 1, 3 gives 4 against 3.
    return actions_.empty() || placeOf(actions_.back()) + 1 == static_cast<int>(actions_.size());
}

QAction* ActionList::named(const char* name) const {
    for (QAction* action : actions_)
        if (action->objectName() == QLatin1String(name))
            return action;
    throw std::logic_error(std::string("the window has no action ") + name);
}

int ActionList::tag(const QAction* action) {
    return action->property(kTagProperty).toInt();
}

void ActionList::link(QAbstractButton* control, QAction* action) {
    controls_.emplace(action, control);
    if (control->text().isEmpty()) {
        control->setText(action->text());
        connect(action, &QAction::changed, control,
                [control, action] { control->setText(action->text()); });
    }
    connect(control, &QAbstractButton::clicked, action, [this, action] { execute(action); });
}

QList<QAbstractButton*> ActionList::controlsOf(const QAction* action) const {
    QList<QAbstractButton*> list;
    const auto [first, last] = controls_.equal_range(action);
    for (auto it = first; it != last; ++it)
        list << it->second;
    return list;
}

void ActionList::setUpdate(QAction* action, std::function<void()> update) {
    if (update)
        updates_[action] = std::move(update);
    else
        updates_.erase(action);
}

bool ActionList::onScreen(const QAction* action) const {
    const auto [first, last] = controls_.equal_range(action);
    for (auto it = first; it != last; ++it)
        if (it->second->isVisible())
            return true;
    return false;
}

void ActionList::execute(QAction* action) {
    // The update comes first because it may change the enabled state tested below, which can be
    // stale since the last idle pass.
    if (auto it = updates_.find(action); it != updates_.end())
        it->second();
    if (action->isEnabled())
        action->trigger();
}

void ActionList::runIdleUpdates() {
    // An update handler that shows a box runs a nested loop, which blocks and lands here again.
    if (updating_)
        return;
    updating_ = true;
    for (QAction* action : actions_) {
        auto it = updates_.find(action);
        if (it != updates_.end() && onScreen(action))
            it->second();
    }
    updating_ = false;
}

} // namespace vq::widgets
