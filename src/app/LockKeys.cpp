#include "LockKeys.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

// Xlib last: its macros (None, Bool, Status...) must not reach Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace korvane {

namespace {

bool LedOn(const char* led) {
    const QDir leds("/sys/class/leds");
    for (const QString& name :
         leds.entryList({QString("*::") + led}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile brightness(leds.filePath(name + "/brightness"));
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed().toInt() > 0) {
            return true;
        }
    }
    return false;
}

// The X display the application shows on, when it runs on X11.
Display* XDisplay() {
    auto* app = qGuiApp;
    if (app == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

bool IndicatorOn(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);  // no such indicator: no atom made
    if (atom == None) {
        return false;
    }
    Bool on = False;
    return XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
}

}  // namespace

LockKeys ReadLockKeys() {
    if (Display* display = XDisplay()) {
        return {IndicatorOn(display, "Caps Lock"), IndicatorOn(display, "Num Lock"),
                IndicatorOn(display, "Scroll Lock")};
    }
    return {LedOn("capslock"), LedOn("numlock"), LedOn("scrolllock")};
}

}  // namespace korvane
