// Marks in the window: Toggle Mark on the selected rows, Next and Previous Mark through them
// without wrapping (the status bar says when there is none further), the list of marks, and
// marks kept through a filter and through saving and opening the capture.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <mutex>

#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CMarksDlg.h"
#include "CaptureListView.h"
#include "CommandsFixture.h"

namespace korvane {
namespace {

constexpr int kExpertMode = 32775;
constexpr int kToggleMark = 32811;
constexpr int kNextMark = 32812;
constexpr int kPreviousMark = 32813;
constexpr int kMarks = 32814;

class Marks : public Commands {
  protected:
    Marks() {
        app.Document().counterFrequency = 1'000'000;  // microseconds
        frame.resize(1000, 600);
        frame.show();
        frame.Action(kExpertMode)->trigger();
        // Ten records a second apart, on COM1 but for records 3 and 7 on COM2.
        for (int i = 0; i < 10; ++i) {
            app.Document().AddCapturedRecord(test::MakeRecord(
                i == 3 || i == 7 ? 2 : 1, event::kRxChar, test::Bytes("x"), (i + 1) * 1'000'000));
        }
        Rows().OnUpdate();
        Rows().FinishReplay();
    }
    ~Marks() override { app.OnClosePorts(); }
    CKorvaneView& Rows() { return frame.List().Rows(); }
    [[nodiscard]] int Current() const { return frame.List().currentIndex().row(); }
    void Select(std::size_t row) { frame.List().GoToRow(row, QAbstractItemView::EnsureVisible); }

    CMainFrame frame{app};
};

TEST_F(Marks, TheCommandsHaveTheirKeysAndLetters) {
    struct Case {
        int id;
        const char* text;
        const char* keys;
    };
    for (const Case& c :
         {Case{kToggleMark, "Toggle &Mark", "Ctrl+F2"}, Case{kNextMark, "Nex&t Mark", "F2"},
          Case{kPreviousMark, "Pre&vious Mark", "Shift+F2"}, Case{kMarks, "M&arks...", ""}}) {
        EXPECT_EQ(frame.Action(c.id)->text(), c.text);
        EXPECT_EQ(frame.Action(c.id)->shortcut(), QKeySequence(c.keys)) << c.text;
    }
}

TEST_F(Marks, ToggleMarksTheSelectedRowAndTakesTheMarkAway) {
    Select(2);
    frame.Action(kToggleMark)->trigger();
    EXPECT_TRUE(app.Document().marks.Contains(2));
    EXPECT_EQ(frame.MessageText(), "Row 3 marked");
    EXPECT_TRUE(frame.isWindowModified());  // a mark not saved yet
    EXPECT_EQ(frame.List().GetRowBackColour(2),
              QColor::fromRgb(CaptureListView::kMarkedBackground));
    EXPECT_NE(frame.List().GetRowBackColour(1),
              QColor::fromRgb(CaptureListView::kMarkedBackground));
    frame.Action(kToggleMark)->trigger();
    EXPECT_TRUE(app.Document().marks.empty());
    EXPECT_EQ(frame.MessageText(), "Row 3: marks taken away");
}

TEST_F(Marks, NextAndPreviousStopAtTheLastMark) {
    frame.Action(kNextMark)->trigger();
    EXPECT_EQ(frame.MessageText(), "The capture has no marks");
    Select(2);
    frame.Action(kToggleMark)->trigger();
    app.Document().Mark(6, "parity error on COM1");  // as a trigger marks a record
    Select(0);
    struct Step {
        int command;
        int row;  // the current row after it
        const char* message;
    };
    for (const Step& step : {Step{kNextMark, 2, "Mark on row 3"},
                             Step{kNextMark, 6, "Mark on row 7: parity error on COM1"},
                             Step{kNextMark, 6, "No further mark after this row"},
                             Step{kPreviousMark, 2, "Mark on row 3"},
                             Step{kPreviousMark, 2, "No mark before this row"}}) {
        frame.Action(step.command)->trigger();
        EXPECT_EQ(Current(), step.row) << step.message;
        EXPECT_EQ(frame.MessageText(), step.message);
    }
}

// A filter makes the rows again: the marks stay on their records' rows, and a mark whose row it
// hides is passed over.
TEST_F(Marks, MarksStayOnTheirRecordsThroughAFilter) {
    app.Document().Mark(3);  // COM2
    app.Document().Mark(8);  // COM1, row 6 of the COM1 rows
    RowFilter com1;
    com1.port = 1;
    Rows().SetFilter(com1);
    Rows().FinishReplay();
    ASSERT_EQ(Rows().RowCount(), 8u);
    frame.Action(kNextMark)->trigger();
    EXPECT_EQ(Current(), 6);
    EXPECT_EQ(frame.MessageText(), "Mark on row 7");
    frame.Action(kPreviousMark)->trigger();
    EXPECT_EQ(frame.MessageText(), "No mark before this row");
}

TEST_F(Marks, TheListShowsTheMarksAndGoesToOne) {
    app.Document().Mark(1);
    app.Document().Mark(5, "no response");
    bool shown = false;
    frame.runMarksDialog = [&](CMarksDlg& dialog) {
        shown = true;
        ASSERT_EQ(dialog.list->topLevelItemCount(), 2);
        const struct {
            const char* time;
            const char* row;
            const char* text;
        } expected[] = {{"1.000000000", "2", ""}, {"5.000000000", "6", "no response"}};
        for (int i = 0; i < 2; ++i) {
            const QTreeWidgetItem* item = dialog.list->topLevelItem(i);
            EXPECT_EQ(item->text(0), expected[i].time);
            EXPECT_EQ(item->text(1), expected[i].row);
            EXPECT_EQ(item->text(2), expected[i].text);
        }
        emit dialog.list->itemActivated(dialog.list->topLevelItem(1), 0);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    };
    frame.Action(kMarks)->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Current(), 5);
    EXPECT_EQ(frame.MessageText(), "Mark on row 6: no response");
}

TEST_F(Marks, ASavedCaptureOpensWithItsMarks) {
    app.Document().Mark(4, "framing");
    const QString path = QString::fromStdString((recordings / "marked.kov").string());
    ASSERT_TRUE(app.SaveDocument(path));
    EXPECT_FALSE(app.HasUnsavedRecords());
    app.Document().Mark(9);
    EXPECT_TRUE(app.HasUnsavedRecords());  // a mark since
    app.Document().Unmark(9);
    ASSERT_TRUE(app.SaveDocument(path));
    ASSERT_TRUE(app.NewDocument());
    EXPECT_TRUE(app.Document().marks.empty());
    ASSERT_TRUE(app.OpenDocument(path));
    Rows().FinishReplay();
    EXPECT_FALSE(app.HasUnsavedRecords());
    frame.Action(kNextMark)->trigger();
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(frame.MessageText(), "Mark on row 5: framing");
}

// Damaged marks keep no capture from opening: the status line says they were left out.
TEST_F(Marks, DamagedMarksAreLeftOutAndTheStatusLineSaysSo) {
    app.Document().Mark(4, "framing");
    const QString path = QString::fromStdString((recordings / "damaged.kov").string());
    ASSERT_TRUE(app.SaveDocument(path));
    std::vector<std::uint8_t> bytes = test::ReadFile(path.toStdString());
    // The block's version: after it come the count (4), the mark (8 + 2 + 7), the block's footer
    // (16) and the start time (26).
    const std::size_t version = bytes.size() - 26 - 16 - (8 + 2 + 7) - 4 - 2;
    ASSERT_EQ(bytes[version], 1);
    bytes[version] = 9;
    test::WriteFile(path.toStdString(), bytes);
    ASSERT_TRUE(app.NewDocument());
    ASSERT_TRUE(app.OpenDocument(path));
    EXPECT_EQ(app.Document().allRecords.size(), 10u);
    EXPECT_TRUE(app.Document().marks.empty());
    EXPECT_TRUE(frame.MessageText().startsWith(path + ": the marks after the last record"))
        << frame.MessageText().toStdString();
    EXPECT_TRUE(frame.MessageText().contains("does not know"));
}

}  // namespace
}  // namespace korvane
