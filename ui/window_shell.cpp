#include "ui/fUHFReaderdemomain.h"

#include "driver/vq_uhf_ext.h"

#include "ui/page_registry.h"
#include "widgets/clock.h"
#include "widgets/look.h"
#include "widgets/message_boxes.h"
#include "widgets/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>

#include <stdexcept>

TfrmUHFReaderdemomain::TfrmUHFReaderdemomain(QWidget* parent)
    : QMainWindow(parent), guard_(std::make_unique<vq::widgets::HandlerGuard>(this)) {
    buildFrame();
    buildStatusBar();
    buildActions();
    buildPages();
    binder_ = std::make_unique<Events>(this, *guard_, *ActionList1);
    bindEvents();
    FormCreate(this);
}

TfrmUHFReaderdemomain::~TfrmUHFReaderdemomain() {
    // Children outlive this body; their signals must not reach handlers any more.
    const auto objects = findChildren<QObject*>();
    for (QObject* object : objects)
        QObject::disconnect(object, nullptr, this, nullptr);
}

void TfrmUHFReaderdemomain::buildFrame() {
    setObjectName(QStringLiteral("frmUHFReaderdemomain"));
    setWindowTitle(QString::fromLatin1(vq::widgets::settings::kWindowCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    vq::widgets::look::applyWindowLook(this);
    setFont(vq::widgets::look::baseFont()); // the pages are laid out for it, whatever the desktop's

    PageControl1 = new vq::widgets::PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedSize(678, 495);
    setCentralWidget(PageControl1);
}

void TfrmUHFReaderdemomain::buildPages() {
    // Each page builds its controls where it stays, so that they are measured in the window's
    // font from the start.
    for (const vq::ui::PageEntry& entry : vq::ui::windowPages()) {
        vq::widgets::Page* page =
            entry.make({.page = *this, .ports = *this}, PageControl1->pageParent());
        page->setObjectName(QString::fromLatin1(entry.name));
        page->setAutoFillBackground(true); // the window's silver, not the style's pane colour
        PageControl1->addTab(page, QString::fromLatin1(entry.caption));
        if (!entry.shownByDefault)
            PageControl1->setTabVisible(PageControl1->indexOf(page), false);
        pages_.push_back(page);
    }
    const auto named = [this](const char* name) {
        return PageControl1->findChild<QWidget*>(QLatin1String(name));
    };
    TabSheet_EPCC1G2 = named("TabSheet_EPCC1G2");
    TabSheet_CMD = named("TabSheet_CMD");
    TabSheet_6B = named("TabSheet_6B");
    if (!ActionList1->gapless())
        throw std::logic_error("a page left an action of the action list out");
}

QObject& TfrmUHFReaderdemomain::sharedModel(std::type_index type,
                                            QObject* (*make)(QObject* parent)) {
    QObject*& model = models_[type];
    if (!model)
        model = make(this);
    return *model;
}

QStringList TfrmUHFReaderdemomain::unboundHandlers() const {
    QStringList names = binder_->unbound();
    for (const vq::widgets::Page* page : pages_)
        names << page->unboundHandlers();
    return names;
}

void TfrmUHFReaderdemomain::buildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(19);
    const int widths[3] = {400, 80, 100};
    const QString texts[3] = {QString(), QStringLiteral("Port"),
                              QStringLiteral("Velquist Software")};
    for (int i = 0; i < 3; ++i) {
        auto* panel =
            new vq::widgets::StatusPanel(QStringLiteral("StatusBar1Panel%1").arg(i), widths[i]);
        panel->setText(texts[i]);
        StatusBar1Panels[static_cast<std::size_t>(i)] = panel;
    }
    // The last panel reaches to the window's right edge.
    StatusBar1Panels[2]->setMinimumWidth(widths[2]);
    StatusBar1Panels[2]->setMaximumWidth(QWIDGETSIZE_MAX);
    StatusBar1->addPermanentWidget(StatusBar1Panels[0]);
    StatusBar1->addPermanentWidget(StatusBar1Panels[1]);
    StatusBar1->addPermanentWidget(StatusBar1Panels[2], 1);
    setStatusBar(StatusBar1);
    setFixedSize(678, 514);
}

void TfrmUHFReaderdemomain::buildActions() {
    // The pages add their actions to it, each at its place in the window definition's order.
    ActionList1 = new vq::widgets::ActionList(this);
}

void TfrmUHFReaderdemomain::FormCreate(QObject*) {
    fReaderAddr = 0;
    fTagError = -1;
    fAppClosing = false;
    PageControl1->setCurrentWidget(TabSheet_CMD);
    PageControl1->setCurrentIndex(0);
}

void TfrmUHFReaderdemomain::ShowAllPages() {
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, true);
}

void TfrmUHFReaderdemomain::SetStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < 3)
        StatusBar1Panels[static_cast<std::size_t>(panel)]->setText(text);
}

QString TfrmUHFReaderdemomain::StatusText(int panel) const {
    if (panel >= 0 && panel < 3)
        return StatusBar1Panels[static_cast<std::size_t>(panel)]->text();
    return {};
}

void TfrmUHFReaderdemomain::PageControl1Change(QObject*) {
    QWidget* active = PageControl1->currentWidget();
    const vq::widgets::PageChange change{.shown = active,
                                         .previous = PageControl1->previousPage(),
                                         .firstPageShown = active == TabSheet_EPCC1G2};
    for (vq::widgets::Page* page : pages_)
        page->operatorChangedPage(change);
}

void TfrmUHFReaderdemomain::FormCloseQuery(QObject*, bool& CanClose) {
    fAppClosing = true;
    CanClose = true;
}

void TfrmUHFReaderdemomain::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (canClose) {
        for (vq::widgets::Page* page : pages_)
            page->windowClosing();
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmUHFReaderdemomain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        QRect frame = frameGeometry();
        frame.moveCenter(available.center());
        move(frame.topLeft());
    }
}

QWidget* TfrmUHFReaderdemomain::portControls(QWidget* parent) {
    portControls_ = vq::ports::makePortControls(parent, *ActionList1);
    return portControls_.GroupBox_COM;
}

void TfrmUHFReaderdemomain::showFirstPage() {
    PageControl1->setCurrentIndex(0);
}

void TfrmUHFReaderdemomain::runPollTick(bool& busy, const std::function<TickEnd()>& body) {
    if (busy)
        return;
    busy = true;
    TickEnd end = TickEnd::CloseCheck;
    {
        const auto clearBusy = qScopeGuard([&busy] { busy = false; });
        end = body();
    }
    NoteReconnection();
    // A close asked for inside the tick's nested message loops was let through while the loop
    // still ran; the window closes once more now that the tick is done.
    if (end == TickEnd::CloseCheck && fAppClosing)
        close();
}

void TfrmUHFReaderdemomain::inform(const std::string& text) {
    vq::widgets::MessageBoxes::information(this, QString::fromStdString(text));
}

QString TfrmUHFReaderdemomain::TimeText() {
    return vq::widgets::timeText();
}

void TfrmUHFReaderdemomain::NoteReconnection() {
    // The driver re-opens a port whose reader came back; the operator learns it here.
    if (PortHandle() <= 0)
        return;
    const std::int32_t count = VqUhf_Reconnections(PortHandle());
    std::int32_t& seen = reconnectionsSeen_[PortHandle()];
    if (count > seen) {
        SetStatusText(0, TimeText() + QStringLiteral(" COM%1 reconnected").arg(PortHandle()));
    }
    seen = std::max(seen, count);
}
