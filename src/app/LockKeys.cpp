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

bool IndicatorOn(Display* display, Atom name) {
    Bool on = False;
    return name != None && XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr) &&
           on;
}

// The indicators' names, asked of the server once: atoms live as long as the server.
struct IndicatorNames {
    Display* display = nullptr;
    Atom caps = None;
    Atom num = None;
    Atom scroll = None;
};

const IndicatorNames& NamesOn(Display* display) {
    static IndicatorNames names;
    if (names.display != display || names.caps == None) {
        // Only names the server knows: no indicator, no atom made.
        names = {display, XInternAtom(display, "Caps Lock", True),
                 XInternAtom(display, "Num Lock", True), XInternAtom(display, "Scroll Lock", True)};
    }
    return names;
}

}  // namespace

LockKeys ReadLockKeys() {
    if (Display* display = XDisplay()) {
        const IndicatorNames& names = NamesOn(display);
        return {IndicatorOn(display, names.caps), IndicatorOn(display, names.num),
                IndicatorOn(display, names.scroll)};
    }
    return {LedOn("capslock"), LedOn("numlock"), LedOn("scrolllock")};
}

}  // namespace korvane
