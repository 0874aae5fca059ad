#include "tests/ui/window_controls.h"

#include <QApplication>
#include <QByteArray>

#include <map>
#include <memory>

namespace {

template <typename T> void find(QWidget& w, T*& control, const char* name) {
    control = w.findChild<T*>(QLatin1String(name));
    if (!control)
        qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
}

std::unique_ptr<WindowControls> lookUp(QWidget& w) {
    auto c = std::make_unique<WindowControls>();
#define VQ_FIND_CONTROL(Type, name) find(w, c->name, #name);
    VQ_WINDOW_CONTROLS(VQ_FIND_CONTROL)
#undef VQ_FIND_CONTROL
    for (int i = 0; i < 3; ++i)
        find(w, c->StatusBar1Panels[static_cast<std::size_t>(i)],
             QByteArray("StatusBar1Panel").append(QByteArray::number(i)).constData());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QLatin1String("frmUHFProgress"))
            continue;
        if (c->frmUHFProgress)
            qFatal("more than one progress window");
        c->frmUHFProgress = qobject_cast<TfrmUHFProgress*>(top);
    }
    if (!c->frmUHFProgress)
        qFatal("the window has no progress window");
    return c;
}

} // namespace

const WindowControls& windowControls(QWidget& w) {
    static std::map<const QObject*, std::unique_ptr<WindowControls>> looked;
    auto it = looked.find(&w);
    if (it == looked.end()) {
        it = looked.emplace(&w, lookUp(w)).first;
        QObject::connect(&w, &QObject::destroyed,
                         [key = static_cast<const QObject*>(&w)] { looked.erase(key); });
    }
    return *it->second;
}
