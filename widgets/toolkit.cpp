#include "widgets/toolkit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace vq::widgets {

CloseUpComboBox::CloseUpComboBox(QWidget* parent) : QComboBox(parent) {
    // Qt signals the pick only after it made the picked entry current.
    connect(this, &QComboBox::activated, this, &CloseUpComboBox::finishCloseUp);
}

void CloseUpComboBox::hidePopup() {
    const bool wasShown = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (!wasShown)
        return;
    closeUpPending_ = true;
    QTimer::singleShot(0, this, &CloseUpComboBox::finishCloseUp);
}

void CloseUpComboBox::finishCloseUp() {
    if (!closeUpPending_)
        return;
    closeUpPending_ = false;
    emit closeUp();
}

// Marks the events that come from the operator, so that the change they cause can be told from
// one the program makes.
class OperatorTabBar : public QTabBar {
public:
    OperatorTabBar(PageControl* owner) : QTabBar(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const Marker mark(owner_);
        QTabBar::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const Marker mark(owner_);
        QTabBar::keyPressEvent(event);
    }
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override {
        const Marker mark(owner_);
        QTabBar::wheelEvent(event);
    }
#endif

private:
    struct Marker {
        explicit Marker(PageControl* owner) : owner_(owner) { owner_->operatorInput_ = true; }
        ~Marker() { owner_->operatorInput_ = false; }
        PageControl* owner_;
    };
    PageControl* owner_;
};

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new OperatorTabBar(this));
    connect(this, &QTabWidget::currentChanged, this, &PageControl::onCurrentChanged);
}

QWidget* PageControl::pageParent() const {
    return findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

void PageControl::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    int step = 0;
    if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown))
        step = shift ? -1 : 1;
    else if (ctrl && (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp))
        step = -1;
    if (step == 0 || count() < 2) {
        QTabWidget::keyPressEvent(event);
        return;
    }
    // The tab widget's own cycling would also stop on pages whose tab is hidden.
    event->accept();
    for (int i = 1; i < count(); ++i) {
        const int index = ((currentIndex() + step * i) % count() + count()) % count();
        if (isTabVisible(index) && isTabEnabled(index)) {
            operatorInput_ = true;
            setCurrentIndex(index);
            operatorInput_ = false;
            return;
        }
    }
}

void PageControl::onCurrentChanged() {
    previous_ = shown_;
    shown_ = currentWidget();
    if (!operatorInput_)
        return;
    // One operator input changes the page once; anything the handler does to the page
    // afterwards is the program's doing.
    operatorInput_ = false;
    emit pageChangedByOperator(currentIndex());
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

StatusPanel::StatusPanel(const QString& name, int width, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedWidth(width);
    setTextFormat(Qt::PlainText);
}

void StatusPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(3, 0, -3, 0);
    QString shown = text();
    shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(shown, Qt::ElideRight, area.width()));
}

namespace {
constexpr char kGroupProperty[] = "groupIndex";

// What assistive technology sees of a toggle speed button. Qt's own interface toggles a checkable
// tool button for "toggle" (and may animate "press") without its clicked(), so the button would
// go down with no handler run; here both actions are the operator's click, as a mouse click or
// the space key is.
class SpeedButtonAccessible : public QAccessibleWidget {
public:
    explicit SpeedButtonAccessible(QToolButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && !button()->text().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name != pressAction() && name != toggleAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (widget()->isEnabled())
            button()->click();
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* speedButtonAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QToolButton"))
        return nullptr;
    auto* button = qobject_cast<QToolButton*>(object);
    if (!button || !button->property(kGroupProperty).isValid())
        return nullptr;
    return new SpeedButtonAccessible(button);
}
} // namespace

void joinSpeedButtonGroup(QToolButton* button, int groupIndex) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(speedButtonAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    button->setProperty(kGroupProperty, groupIndex);
    button->setCheckable(true);
    // An interface looked up before the button joined (while it was built, or by the change of
    // its checkable state) is Qt's and stays cached; it goes, so the next look-up makes ours.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    if (accessible && !dynamic_cast<SpeedButtonAccessible*>(accessible))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
    QObject::connect(button, &QToolButton::toggled, button, [button](bool down) {
        QWidget* parent = button->parentWidget();
        if (!down || !parent)
            return;
        const int group = speedButtonGroup(button);
        const auto siblings = parent->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        for (QToolButton* other : siblings)
            if (other != button && other->isChecked() && speedButtonGroup(other) == group)
                other->setChecked(false);
    });
}

int speedButtonGroup(const QToolButton* button) {
    const QVariant group = button->property(kGroupProperty);
    return group.isValid() ? group.toInt() : 0;
}

QChar hexKeyFilterChar(QChar key) {
    const char16_t c = key.unicode();
    if (c == 8 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))
        return key;
    if (c >= u'a' && c <= u'f')
        return QChar(char16_t(c - u'a' + u'A'));
    return QChar();
}

} // namespace vq::widgets
