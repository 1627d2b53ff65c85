#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include "AppTestSupport.h"
#include "CKorvaneApp.h"
#include "CMainFrame.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace korvane {
namespace {

// Locks or unlocks modifiers on the server's core keyboard, as the keys do.
void Lock(unsigned int modifiers, bool on) {
    Display* display = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    XkbLockModifiers(display, XkbUseCoreKbd, modifiers, on ? modifiers : 0);
    XSync(display, False);
}

// Under X the CAP and NUM panes follow the server's lock state, which no kernel LED shows for a
// virtual, VNC or remote display.
TEST(LockKeysX11, CapAndNumPanesFollowTheServersLocks) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app(profile, prompts);
    CMainFrame frame(app);
    frame.show();
    Lock(LockMask | Mod2Mask, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.LockPane(0)->text().isEmpty(); }, 3000));
    Lock(LockMask, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.LockPane(0)->text() == "CAP"; }, 3000));
    EXPECT_EQ(frame.LockPane(1)->text(), "");
    Lock(Mod2Mask, true);  // Num Lock's modifier
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.LockPane(1)->text() == "NUM"; }, 3000));
    Lock(LockMask | Mod2Mask, false);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return frame.LockPane(0)->text().isEmpty() && frame.LockPane(1)->text().isEmpty(); },
        3000));
}

}  // namespace
}  // namespace korvane
