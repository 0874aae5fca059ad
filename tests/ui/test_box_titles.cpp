// Message box titles as the window system shows them, on a real X display (run under xvfb-run):
// the titles the operator reads are exactly the boxes' own, with nothing appended by the
// application set-up.
#include "app/app_setup.h"
#include "tests/fake_driver/fake_driver.h"
#include "tests/ui/window_state.h"
#include "ui/fUHFReaderdemomain.h"
#include "widgets/message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// The title the window manager is given: _NET_WM_NAME of the window.
QString shownTitle(const QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QStringLiteral("<no X11>");
    xcb_connection_t* c = x11->connection();
    const auto cookie = xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                                         atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    QString title;
    if (reply) {
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return title;
}

// Runs open (which shows a modal box and waits on it) and returns the shown title of that box.
QString titleOfBoxOpenedBy(const std::function<void()>& open) {
    QString title;
    QTimer::singleShot(0, [&] {
        QWidget* box = nullptr;
        QTRY_VERIFY((box = QApplication::activeModalWidget()) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QTRY_VERIFY(!shownTitle(box).isEmpty());
        title = shownTitle(box);
        qobject_cast<QMessageBox*>(box)->accept();
    });
    open();
    return title;
}

} // namespace

class BoxTitlesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (the test runs under xvfb-run)");
        vq::app::setUpApplication(*qApp);
    }

    void boxTitlesAreTheirOwn() {
        vq::fake::reset();
        TfrmUHFReaderdemomain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(shownTitle(&w), QStringLiteral("Velquist UHF USB Tool"));

        // "Close USB Port" with no port open: an information box.
        QCOMPARE(titleOfBoxOpenedBy([&] { action(w, "Action_CloseCOM")->trigger(); }),
                 QStringLiteral("Information"));
        // A tag error: the "Error Information" box of the command log.
        QCOMPARE(titleOfBoxOpenedBy([&] {
                     w.AddCmdLog(QStringLiteral("WriteData"), QStringLiteral("Write"), 0xFC, 0x04);
                 }),
                 QStringLiteral("Error Information"));
    }
};

QTEST_MAIN(BoxTitlesTest)
#include "test_box_titles.moc"
