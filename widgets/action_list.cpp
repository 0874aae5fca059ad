#include "widgets/action_list.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QThread>

#include <stdexcept>
#include <string>

namespace vq::widgets {

namespace {
constexpr char kTagProperty[] = "tag";
}

ActionList::ActionList(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ActionList1"));
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &ActionList::runIdleUpdates);
}

QAction* ActionList::add(const char* name, int tag, const QString& caption) {
    auto* action = new QAction(caption, parent());
    action->setObjectName(QString::fromLatin1(name));
    action->setData(tag);
    action->setProperty(kTagProperty, tag);
    actions_.push_back(action);
    return action;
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
