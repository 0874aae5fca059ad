#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

class QToolButton;

// Small widgets that give Qt the behaviours the window's handlers rely on.
namespace vq::widgets {

// A combo box that tells when its drop-down closes, with or without a change of selection.
// Qt closes the popup first and applies the entry picked in it afterwards, so the notice waits
// for the pick: it comes once the picked entry is current, or, when the popup closed without a
// pick (Escape, a click elsewhere), once control is back in the event loop.
class CloseUpComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CloseUpComboBox(QWidget* parent = nullptr);
    void hidePopup() override;

signals:
    void closeUp();

private:
    void finishCloseUp();
    bool closeUpPending_ = false;
};

// A page control whose change signal comes only from the operator picking a tab (mouse, wheel or
// keyboard), never from the program setting the current page.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    // The page shown before the last change, whoever made it (null before the second page).
    QWidget* previousPage() const { return previous_; }
    // The parent to make a page in before its tab is added: the tab widget's own page stack, so
    // that adding the tab moves the page nowhere (a move would announce a new font to every
    // control on it).
    QWidget* pageParent() const;

signals:
    void pageChangedByOperator(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class OperatorTabBar;
    void onCurrentChanged();
    bool operatorInput_ = false;
    QPointer<QWidget> shown_;
    QPointer<QWidget> previous_;
};

// A label that reports a click of the left mouse button.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A status bar panel: text() keeps the text exactly as written; line breaks are drawn as blanks
// so a two-line log entry stays readable in the one-line panel.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    StatusPanel(const QString& name, int width, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Toggle speed buttons: pressing one (by the operator or from code) raises the others of the
// same group index under the same parent, without their click; pressing the one that is down
// raises it, so all may be up. Handlers belong on clicked(), which code never triggers and which
// every way the operator has of pressing one raises: the mouse, the space key, and assistive
// technology's "press" and "toggle" actions.
void joinSpeedButtonGroup(QToolButton* button, int groupIndex);
int speedButtonGroup(const QToolButton* button);

// The hexadecimal key filter's rule for one typed character: backspace, 0-9 and A-F pass, a-f
// become upper case, everything else becomes the null character (the key is swallowed).
QChar hexKeyFilterChar(QChar key);

} // namespace vq::widgets
