#include <gtest/gtest.h>

#include <QSplitter>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QWindow>
#include <map>
#include <vector>

#include "AppTestSupport.h"
#include "CAboutDlg.h"
#include "CKorvaneApp.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureListView.h"
#include "CaptureTableModel.h"
#include "CommBits.h"
#include "DemoLink.h"
#include "FileImage.h"
#include "KorvaneVersion.h"
#include "TestRecords.h"
#include "TimelinePane.h"
#include "TimelineView.h"

namespace korvane {
namespace {

// The order of the members is the order of construction: the app is built from the profile and
// prompts, the frame from the app. Destruction runs backwards, so the frame goes first and the
// profile is still there when the app writes its changed entries on the way out.
class MainFrameTest : public testing::Test {
  protected:
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app{profile, prompts};
    CMainFrame frame{app};
};

// The title the window manager shows: the window's title with its modified mark or without.
QString ShownTitle(CMainFrame& frame) {
    (void)frame.winId();  // the window exists
    return frame.windowHandle()->title();
}

// Flattens a menu to one string per action, so a single list comparison covers order, separators,
// mnemonics and shortcuts. A separator becomes "-"; a shortcut follows the text after a tab, as in
// "&Copy\tCtrl+C". An action's first shortcut is the one used, in Qt's portable spelling, which
// does not change with the platform or language.
QStringList MenuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        QString text = action->isSeparator() ? "-" : action->text();
        if (!action->shortcut().isEmpty()) {
            text += "\t" + action->shortcut().toString();
        }
        texts << text;
    }
    return texts;
}

TEST_F(MainFrameTest, MenusCarryEveryItemWithItsTextAndShortcut) {
    QStringList titles;
    for (const QAction* menu : frame.menuBar()->actions()) {
        titles << menu->text();
    }
    EXPECT_EQ(titles, QStringList({"&File", "&Communication", "&Edit", "&View", "&Help"}));
    const auto menus = frame.menuBar()->actions();
    EXPECT_EQ(MenuTexts(menus[0]->menu()),
              QStringList({"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...",
                           "&Export...", "-", "&Print...\tCtrl+P", "Print Pre&view",
                           "P&rint Setup...", "-", "Sen&d...", "-", "Recent File", "-", "E&xit"}));
    EXPECT_EQ(MenuTexts(menus[1]->menu()),
              QStringList({"&Open Ports", "&Close Ports", "Confi&g...", "-", "&Flush Buffer"}));
    EXPECT_EQ(MenuTexts(menus[2]->menu()),
              QStringList({"&Copy\tCtrl+C", "-", "&Find...\tCtrl+F", "Find &Next\tF3",
                           "Find &Previous\tShift+F3", "&Go to Time...\tCtrl+G", "-",
                           "Toggle &Mark\tCtrl+F2", "Nex&t Mark\tF2", "Pre&vious Mark\tShift+F2",
                           "M&arks..."}));
    EXPECT_EQ(frame.Action(57634)->shortcuts().size(), 2);  // Ctrl+C and Ctrl+Insert
    EXPECT_EQ(
        MenuTexts(menus[3]->menu()),
        QStringList({"&Toolbar", "&Status Bar", "F&ilter Bar", "Force &Update", "Follow &New Rows",
                     "Time&line", "-", "E&xpert Mode", "&ASCII Mode", "&Binary Mode",
                     "F&rames Mode", "Frames S&ettings...", "Statisti&cs...", "-", "Time F&ormat",
                     "-", "&Font...", "&Printer Font...", "&Mirror Font"}));
    EXPECT_EQ(MenuTexts(menus[4]->menu()), QStringList({"&About Korvane..."}));
}

// The letter after "&" in a menu's text ("&&" is an ampersand); none without one.
QChar Mnemonic(const QString& text) {
    for (qsizetype at = text.indexOf('&'); at >= 0 && at + 1 < text.size();
         at = text.indexOf('&', at + 2)) {
        if (text[at + 1] != '&') {
            return text[at + 1].toUpper();
        }
    }
    return {};
}

// Within the menu bar and within each menu and submenu, no two items share a letter: Alt and the
// letter choose one item, never just highlight the first of two.
TEST_F(MainFrameTest, EveryMenuGivesEachLetterToOneItemOnly) {
    profile.entries["Recent File List/File1"] = "/tmp/first.kov";
    profile.entries["Recent File List/File2"] = "/tmp/second & third.kov";
    emit app.TitleChanged();  // the File menu lists them
    std::vector<std::pair<QString, QList<QAction*>>> menus = {
        {"menu bar", frame.menuBar()->actions()}};
    for (std::size_t next = 0; next < menus.size(); ++next) {
        const auto [name, actions] = menus[next];
        SCOPED_TRACE(name.toStdString());
        std::map<QChar, QString> taken;
        for (const QAction* action : actions) {
            if (action->isSeparator()) {
                continue;
            }
            if (action->menu() != nullptr) {
                menus.emplace_back(action->text(), action->menu()->actions());
            }
            const QChar letter = Mnemonic(action->text());
            if (letter.isNull()) {
                continue;
            }
            const auto [at, added] = taken.emplace(letter, action->text());
            EXPECT_TRUE(added) << QString(letter).toStdString() << ": " << at->second.toStdString()
                               << " and " << action->text().toStdString();
        }
    }
    EXPECT_EQ(menus.size(), 7u);  // the bar, its five menus and Time Format
}

// A separator is written as 0, which puts the group borders into the comparison: 3 + 3 + 4 + 2
// buttons and three zeros make the 15 entries.
TEST_F(MainFrameTest, ToolbarHasTwelveButtonsInFourGroups) {
    QList<int> ids;
    for (const QAction* action : frame.ToolBar()->actions()) {
        // Each button keeps its command number in data(), the same number that frame.Action takes.
        ids << (action->isSeparator() ? 0 : action->data().toInt());
    }
    EXPECT_EQ(ids, QList<int>({57600, 57601, 57603, 0, 32771, 32772, 32773, 0, 32777, 32776, 32775,
                               32798, 0, 57607, 57664}));
    EXPECT_EQ(frame.Action(32771)->toolTip(), "Open Ports");
    EXPECT_EQ(frame.Action(32771)->statusTip(), "Open Communication Ports");
    EXPECT_EQ(frame.Action(57664)->statusTip(),
              "Display program information, version number and copyright");
    EXPECT_EQ(frame.Action(32777)->statusTip(), "View list as binary mode");
    for (const QAction* action : frame.ToolBar()->actions()) {
        EXPECT_TRUE(action->isSeparator() || !action->icon().isNull());
    }
}

TEST_F(MainFrameTest, ViewToolbarHidesAndShowsTheToolbar) {
    // isVisible() is false for a child of a window that is not shown, so the toolbar checks need
    // the frame on display first.
    frame.show();
    QAction* toggle = frame.Action(59392);
    EXPECT_TRUE(toggle->isChecked());
    // trigger() stands for the user's click. The check mark and the toolbar are tested separately
    // because one could change without the other.
    toggle->trigger();
    EXPECT_FALSE(frame.ToolBar()->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(frame.ToolBar()->isVisible());
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(MainFrameTest, StartsUntitledAndReadyWithThePortCommandsByTheirRules) {
    EXPECT_EQ(ShownTitle(frame), "Untitled - Korvane");
    EXPECT_EQ(frame.MessageText(), "Ready");
    frame.UpdateCommandStates();
    EXPECT_TRUE(frame.Action(32771)->isEnabled());
    EXPECT_TRUE(frame.Action(32773)->isEnabled());
    EXPECT_FALSE(frame.Action(32772)->isEnabled());
    EXPECT_FALSE(frame.Action(32787)->isEnabled());
    EXPECT_TRUE(frame.Action(32776)->isChecked());  // ASCII mode at start
    frame.Action(32775)->trigger();
    EXPECT_TRUE(frame.Action(32775)->isChecked());
    EXPECT_FALSE(frame.Action(32776)->isChecked());
}

TEST_F(MainFrameTest, FileNamedAtStartUpIsShown) {
    test::TempDir dir;
    test::FileImage image;
    image.DefaultHeader()
        .U16(2)
        .ClassEntry(6)
        .Body6(1, "AB\r\n", 0)
        .HexBytes("01 80")
        .Body6(2, "CD\r\n", 5);
    test::WriteFile(dir / "start.kov", image.bytes());
    ASSERT_TRUE(frame.OpenFile(QString::fromStdString((dir / "start.kov").string())));
    EXPECT_EQ(ShownTitle(frame), "start.kov - Korvane");
    while (frame.List().Rows().IsReplaying()) {
        frame.List().Rows().OnTimer(CKorvaneView::kReplayTimer);
    }
    EXPECT_EQ(frame.List().Model().rowCount(), 2);
}

// The title bar shows a "*" after the capture's name while it holds records not saved, as
// desktop programs mark a changed document.
TEST_F(MainFrameTest, TitleIsMarkedWhileTheCaptureHasRecordsNotSaved) {
    test::TempDir dir;
    frame.show();
    const auto titleBecomes = [&](const QString& title) {
        return QTest::qWaitFor([&] { return ShownTitle(frame) == title; }, 2000);
    };
    EXPECT_EQ(ShownTitle(frame), "Untitled - Korvane");
    EXPECT_FALSE(frame.isWindowModified());
    app.Document().AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Bytes("A"), 1));
    EXPECT_TRUE(titleBecomes("Untitled* - Korvane"));
    EXPECT_TRUE(frame.isWindowModified());
    const QString named = QString::fromStdString((dir / "a [*] b.kov").string());
    ASSERT_TRUE(app.SaveDocument(named));
    EXPECT_EQ(ShownTitle(frame), "a [*] b.kov - Korvane");
    app.Document().AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Bytes("B"), 2));
    EXPECT_TRUE(titleBecomes("a [*] b.kov* - Korvane"));
    ASSERT_TRUE(app.SaveDocument(named));
    EXPECT_EQ(ShownTitle(frame), "a [*] b.kov - Korvane");
    prompts.choices = {UserPrompts::Answer::No};
    ASSERT_TRUE(app.NewDocument());
    EXPECT_EQ(ShownTitle(frame), "Untitled - Korvane");
}

TEST_F(MainFrameTest, AboutBoxShowsTheVersionAndTheLegalNotice) {
    CAboutDlg about(&frame);
    EXPECT_EQ(about.windowTitle(), "About Korvane");
    // Number and notice are compared with the version constants, so a new release needs no change
    // here.
    EXPECT_EQ(about.versionText->text(), QString("Korvane Version ") + version::kNumber);
    EXPECT_EQ(about.legalNotice->text(), version::kLegalNotice);
}

// The program's own icon (a connector under a square wave on teal) on the window and in the
// About box: its colours where the drawing puts them, at the size each one shows.
TEST_F(MainFrameTest, WindowAndAboutBoxShowTheProgramsIcon) {
    CAboutDlg about(&frame);
    // The three pictures are brought to 64 by 64 so that one set of pixel positions serves them
    // all; the About box's label may hold its picture at another size and is scaled.
    const struct {
        const char* where;
        QImage image;
    } shown[] = {
        {"window", frame.windowIcon().pixmap(64, 64).toImage()},
        {"about box", about.programIcon->pixmap().toImage().scaled(64, 64)},
        {"about box window", about.windowIcon().pixmap(64, 64).toImage()},
    };
    for (const auto& icon : shown) {
        SCOPED_TRACE(icon.where);
        // QIcon may return a smaller pixmap than requested. The positions below would then miss
        // their shapes or lie outside the image, so a wrong size ends the test.
        ASSERT_EQ(icon.image.size(), QSize(64, 64));
        const QColor background = icon.image.pixelColor(32, 18);  // inside a pulse of the wave
        const QColor pin = icon.image.pixelColor(32, 41);
        const QColor shell = icon.image.pixelColor(32, 53);
        const QColor wave = icon.image.pixelColor(32, 11);
        // Colours are tested by ratio or limit because scaling and smoothing shift exact values.
        // With a red of 20, for example, green and blue must each be above 40.
        EXPECT_GT(background.green(), 2 * background.red());  // teal
        EXPECT_GT(background.blue(), 2 * background.red());
        EXPECT_LT(pin.lightness(), 100);
        EXPECT_GT(shell.lightness(), 160);
        EXPECT_GT(wave.red(), 200);  // amber
        EXPECT_LT(wave.blue(), 120);
        EXPECT_EQ(icon.image.pixelColor(0, 0).alpha(), 0);  // round corners
    }
}

TEST_F(MainFrameTest, CopyFollowsTheSelectionAndTheFontItemsTheirState) {
    frame.List().Rows().OnExpertMode();
    app.Document().AddCapturedRecord(test::MakeRecord(1, 1, test::Bytes("x")));
    // The record was added to the document; the list is updated so that there is a row 0 to
    // select.
    frame.List().Rows().OnUpdate();
    frame.UpdateCommandStates();
    EXPECT_FALSE(frame.Action(57634)->isEnabled());
    frame.List().selectRow(0);
    // Nothing calls UpdateCommandStates after the selection, so selecting a row has to enable Copy
    // on its own.
    EXPECT_TRUE(frame.Action(57634)->isEnabled());
    EXPECT_TRUE(frame.Action(57607)->isEnabled());
    EXPECT_TRUE(frame.Action(32778)->isEnabled());
    EXPECT_TRUE(frame.Action(32780)->isChecked());  // no printer font: "Mirror Font" is checked
    EXPECT_FALSE(frame.Action(32779)->isChecked());
}

// The app saves its fonts when it is destroyed, so each app lives in its own scope and the profile
// is examined after it. The first run changes nothing and must write nothing. The second turns -13
// into -15 and must write the height alone, leaving the face name out.
TEST(AppFonts, ExitWritesOnlyTheFontEntriesThatChanged) {
    test::MemoryProfile profile;
    profile.entries = {{"Font/Height", "-13"}, {"Font/FaceName", "DejaVu Sans Mono"}};
    test::ScriptedPrompts prompts;
    {
        CKorvaneApp app(profile, prompts);
        app.ReadProfile();
        EXPECT_EQ(app.fonts.listFontSetting.height, -13);
    }
    EXPECT_TRUE(profile.written.empty());
    {
        CKorvaneApp app(profile, prompts);
        app.ReadProfile();
        app.fonts.listFontSetting.height = -15;
    }
    EXPECT_EQ(profile.written, (std::vector<std::string>{"Font/Height"}));
}

// Captures the demo link with its clock driven by the test, then writes a picture of the window.
TEST_F(MainFrameTest, ScreenshotOfTheDemoCapture) {
    DemoLink link;
    // The devices are mapped before OnOpenPorts, so that ports 1 and 2 lead to the two ends of the
    // demo link.
    app.Core().deviceMap.Set(1, DemoLink::kTerminalDevice);
    app.Core().deviceMap.Set(2, DemoLink::kInstrumentDevice);
    frame.resize(1200, 700);
    frame.show();
    ASSERT_TRUE(app.OnOpenPorts());
    // The clock makes 1250 steps of 4'000'000. The list is refreshed on every twelfth step,
    // starting with step 0, which gives 105 refreshes mixed in with the incoming data.
    for (std::int64_t now = 0; now < 5'000'000'000; now += 4'000'000) {
        link.AdvanceTo(now);
        // Both ends must be idle before the clock moves on, so the capture does not depend on the
        // speed of the machine. The ten seconds are real time and end the test if an end hangs.
        ASSERT_TRUE(link.Terminal().WaitUntilIdle(std::chrono::seconds(10)));
        ASSERT_TRUE(link.Instrument().WaitUntilIdle(std::chrono::seconds(10)));
        if (now % 48'000'000 == 0) {
            app.OnForceUpdate();
        }
    }
    // The last refresh in the loop came at step 1248; this one picks up what step 1249 brought.
    app.OnForceUpdate();
    QApplication::processEvents();
    EXPECT_GT(frame.List().Model().rowCount(), 10);
    EXPECT_EQ(app.Core().Device(0).Summary(), "19200 7-E-0");
    const QString path = QString(KORVANE_TEST_OUTPUT) + "/korvane-demo.png";
    EXPECT_TRUE(frame.grab().save(path)) << path.toStdString();
    // The link is a local object and is destroyed before the fixture's app, so the ports using it
    // are closed while it still exists.
    app.ClosePorts();
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// At start-up the column header takes the stored list font as the rows do.
TEST(MainFrameFonts, HeaderStartsWithTheStoredListFont) {
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app(profile, prompts);
    app.fonts.listFontSetting.height = -24;
    app.fonts.listFontSetting.weight = 700;
    app.fonts.listFontSetting.faceName = "DejaVu Sans Mono";
    CMainFrame frame(app);
    frame.show();
    const QFont rows = frame.List().font();
    const QFont header = frame.List().horizontalHeader()->font();
    // A QFont holds its size in points or in pixels and reports -1 for the other, so both are
    // compared.
    EXPECT_EQ(header.pointSizeF(), rows.pointSizeF());
    EXPECT_EQ(header.pixelSize(), rows.pixelSize());
    EXPECT_EQ(header.family(), rows.family());
    EXPECT_EQ(header.bold(), rows.bold());
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The first window fits the screen; size, position and dragged column widths are kept for the
// next start.
// The timeline under the list is shown the first time; whether it is shown and how tall it was
// dragged are what the next window starts with.
TEST(MainFrameTimeline, ShownFirstAndItsChoiceAndHeightAreKept) {
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app(profile, prompts);
    constexpr int kTimeline = 32815;
    {
        CMainFrame frame(app);
        frame.show();
        frame.resize(900, 700);
        QWidget& timeline = frame.TimelineArea().View();
        EXPECT_TRUE(timeline.isVisible());
        EXPECT_TRUE(frame.Action(kTimeline)->isChecked());
        auto* splitter = qobject_cast<QSplitter*>(timeline.parentWidget());
        ASSERT_NE(splitter, nullptr);
        const int both = splitter->sizes().value(0) + splitter->sizes().value(1);
        splitter->setSizes({both - 234, 234});
        EXPECT_TRUE(frame.close());
    }
    EXPECT_EQ(profile.entries["Window/TimelineHeight"], "234");
    {
        CMainFrame frame(app);
        frame.show();
        EXPECT_EQ(frame.TimelineArea().View().height(), 234);
        frame.Action(kTimeline)->trigger();
        EXPECT_FALSE(frame.TimelineArea().View().isVisible());
        EXPECT_FALSE(frame.Action(kTimeline)->isChecked());
        EXPECT_TRUE(frame.close());
    }
    CMainFrame again(app);
    again.show();
    EXPECT_FALSE(again.TimelineArea().View().isVisible());
    EXPECT_FALSE(again.Action(kTimeline)->isChecked());
    again.Action(kTimeline)->trigger();
    EXPECT_TRUE(again.TimelineArea().View().isVisible());
    EXPECT_EQ(again.TimelineArea().View().height(), 234);
}

// The first window fits the screen; size, position and dragged column widths are kept for the
// next start.
TEST(MainFrameGeometry, FirstWindowFitsTheScreenAndTheNextStartsWhereItWasLeft) {
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app(profile, prompts);
    QRect left;
    {
        CMainFrame frame(app);
        const QRect room = frame.screen()->availableGeometry();
        EXPECT_LE(frame.width(), room.width());
        EXPECT_LE(frame.height(), room.height());
        frame.show();
        frame.setGeometry(room.x() + 20, room.y() + 30, 500, 400);
        frame.List().horizontalHeader()->resizeSection(6, 321);  // dragged wider
        // The geometry is read back rather than assumed, since the window may not get exactly the
        // size it asked for.
        left = frame.geometry();
        EXPECT_TRUE(frame.close());
    }
    // Looking up a missing key creates an empty entry, so a geometry that was never stored fails
    // here too.
    EXPECT_FALSE(profile.entries["Window/Geometry"].empty());
    // This frame is not shown, so its size and column widths must already be restored when the
    // constructor returns. Column 5 was not dragged and shows that the others keep their widths.
    CMainFrame again(app);
    EXPECT_EQ(again.size(), left.size());
    EXPECT_EQ(again.List().columnWidth(6), 321);
    EXPECT_EQ(again.List().columnWidth(5), 150);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The window with its frame and its status bar inside the available part of the screen.
void ExpectOnTheScreen(const CMainFrame& frame) {
    const QRect room = frame.screen()->availableGeometry();
    const QRect outer = frame.frameGeometry();
    EXPECT_TRUE(room.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height() << " on "
        << room.width() << "x" << room.height();
    const QStatusBar* bar = frame.statusBar();
    const QRect status(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    EXPECT_TRUE(room.contains(status)) << status.y() << "+" << status.height();
}

// The first window fits the screen, frame and status bar included (also at twice the scale,
// where the screen has half as many pixels to give).
TEST(MainFrameGeometry, FirstWindowAndItsStatusBarAreOnTheScreen) {
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app(profile, prompts);
    CMainFrame frame(app);
    frame.show();
    QApplication::processEvents();
    ExpectOnTheScreen(frame);
}

// A window stored where it no longer fits (a larger screen then, or one that is gone) comes back
// inside the screen, smaller where it must be.
TEST(MainFrameGeometry, StoredWindowThatNoLongerFitsComesBackInsideTheScreen) {
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app(profile, prompts);
    // The stored rectangles are scaled from the real screen so that they overflow on any size. The
    // first reaches 150 + 1000 = 1150 parts of 1024, about an eighth too far, though its width
    // alone would fit.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    {
        CMainFrame frame(app);
        frame.show();
        // As a 1000 by 640 window at x=150 on a 1024 by 768 screen: past the right edge.
        frame.setGeometry(room.x() + room.width() * 150 / 1024, room.y() + 40,
                          room.width() * 1000 / 1024, room.height() * 640 / 768);
        EXPECT_TRUE(frame.close());
    }
    {
        CMainFrame again(app);
        again.show();
        QApplication::processEvents();
        ExpectOnTheScreen(again);
        EXPECT_TRUE(again.close());
    }
    {
        // Here moving is not enough. The top edge is 20 pixels above the last row of the available
        // area, and both sides exceed it, so the window must also shrink.
        CMainFrame frame(app);
        frame.show();
        // Larger than the whole screen, and below it.
        frame.setGeometry(room.x() + 10, room.bottom() - 20, room.width() + 300,
                          room.height() + 200);
        EXPECT_TRUE(frame.close());
    }
    CMainFrame last(app);
    last.show();
    QApplication::processEvents();
    ExpectOnTheScreen(last);
}

}  // namespace
}  // namespace korvane
