#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CommBits.h"
#include "CopyText.h"
#include "FramePrintLayout.h"
#include "FrameRows.h"
#include "PrintLayout.h"
#include "RecordingListControl.h"
#include "TestRecords.h"

namespace korvane {
namespace {

// A page that records what reaches it. Characters are 50 dots high (40 in the print font) and
// 20 dots wide.
class RecordingSurface final : public PrintSurface {
  public:
    struct Drawn {
        PrintRect cell;
        std::string text;
    };
    [[nodiscard]] int TextHeight() const override { return printFont_ ? 40 : 50; }
    [[nodiscard]] int TextWidth(const std::string& text) const override {
        return 20 * static_cast<int>(text.size());
    }
    [[nodiscard]] int DotsPerInch() const override { return dotsPerInch; }
    void TextOut(int x, int y, const std::string& text) override {
        if (!clipped_) {
            texts.push_back({{x, y, x, y}, text});
        }
    }
    void DrawCell(const PrintRect& cell, const std::string& text) override {
        if (!clipped_) {
            cells.push_back({cell, text});
        }
    }
    void Line(int x1, int y1, int x2, int y2) override {
        if (!clipped_) {
            lines.push_back({{x1, y1, x2, y2}, ""});
        }
    }
    [[nodiscard]] PrintRect Printable() const override { return page; }
    bool SelectPrintFont() override {
        printFont_ = hasPrintFont;
        return hasPrintFont;
    }
    void RestoreFont() override { printFont_ = false; }
    void SaveState() override { ++saved_; }
    void RestoreState() override {
        --saved_;
        clipped_ = false;
    }
    void ClipAll() override { clipped_ = true; }

    PrintRect page{0, 0, 2000, 1148};  // with 50-dot characters the rows area is 1000 dots high
    bool hasPrintFont = false;
    int dotsPerInch = 300;
    std::vector<Drawn> texts;
    std::vector<Drawn> cells;
    std::vector<Drawn> lines;

  private:
    bool printFont_ = false;
    bool clipped_ = false;
    int saved_ = 0;
};

class PrintLayoutTest : public testing::Test {
  protected:
    PrintLayoutTest() { view.OnExpertMode(); }
    void Rows(int count) {
        for (int i = 0; i < count; ++i) {
            view.AddRecord(test::MakeRecord(i, event::kRxChar, test::Bytes("AB\r\n"), i));
        }
    }
    // Prints pages as a print job asks for them; returns the ports of the rows on each page.
    std::vector<std::vector<std::string>> PrintJob(int firstPage = 1) {
        std::vector<std::vector<std::string>> pages;
        layout.OnBeginPrinting();
        for (PrintInfo info{firstPage, surface.Printable(), true};; ++info.currentPage) {
            info.drawRect = surface.Printable();
            layout.OnPrepareDC(surface, info);
            if (!info.continuePrinting) {
                break;
            }
            const std::size_t before = surface.cells.size();
            layout.OnPrint(surface, info);
            std::vector<std::string> ports;
            for (std::size_t i = before; i < surface.cells.size(); ++i) {
                if (surface.cells[i].cell.left == 0) {
                    ports.push_back(surface.cells[i].text);
                }
            }
            pages.push_back(ports);
        }
        layout.OnEndPrinting();
        return pages;
    }
    static std::vector<std::string> Range(int from, int to) {
        std::vector<std::string> ports;
        for (int i = from; i <= to; ++i) {
            ports.push_back(std::to_string(i));
        }
        return ports;
    }

    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    test::RecordingListControl control;
    CKorvaneView view{doc, control};
    RecordingSurface surface;
    PrintLayout layout{view};
};

TEST_F(PrintLayoutTest, NineteenRowsPerThousandDotsAndTheJobEndsAfterTheLastRow) {
    Rows(45);
    const auto pages = PrintJob();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], Range(0, 18));
    EXPECT_EQ(pages[1], Range(19, 37));
    EXPECT_EQ(pages[2], Range(38, 44));
    EXPECT_TRUE(layout.PageStarts().empty());  // emptied at the end of the job
}

TEST_F(PrintLayoutTest, PrintingPageThreeAloneLaysOutTheFirstTwoInvisibly) {
    Rows(45);
    layout.OnBeginPrinting();
    PrintInfo info{3, surface.Printable(), true};
    layout.OnPrepareDC(surface, info);
    ASSERT_TRUE(info.continuePrinting);
    EXPECT_EQ(layout.PageStarts(), (std::vector<std::size_t>{0, 19, 38}));
    EXPECT_TRUE(surface.cells.empty());  // nothing of pages 1 and 2 reached the page
    EXPECT_EQ(info.drawRect, surface.Printable());
    layout.OnPrint(surface, info);
    ASSERT_EQ(surface.cells.size(), 7u);
    EXPECT_EQ(surface.cells.front().text, "38");
    EXPECT_EQ(surface.texts.back().text, " page 3");
    info.currentPage = 4;
    layout.OnPrepareDC(surface, info);
    EXPECT_FALSE(info.continuePrinting);
}

TEST_F(PrintLayoutTest, EmptyDisplayPrintsOnePageWithHeaderRulesAndFooter) {
    const auto pages = PrintJob();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].empty());
    ASSERT_EQ(surface.texts.size(), 2u);
    EXPECT_EQ(surface.texts[0].text, "Quorlen ");
    EXPECT_EQ(surface.texts[0].cell.top, 0);
    EXPECT_EQ(surface.texts[1].text, " page 1");
    EXPECT_EQ(surface.texts[1].cell.top, 1148 - 50);
    ASSERT_EQ(surface.lines.size(), 2u);
    EXPECT_EQ(surface.lines[0].cell, (PrintRect{0, 62, 2000, 62}));      // h + h / 4
    EXPECT_EQ(surface.lines[1].cell, (PrintRect{0, 1086, 2000, 1086}));  // bottom - h - h / 4
}

TEST_F(PrintLayoutTest, WhatARowShowsDependsOnTheMode) {
    Rows(1);
    PrintJob();
    ASSERT_EQ(surface.cells.size(), 1u);  // expert: the port only
    EXPECT_EQ(surface.cells[0].cell, (PrintRect{0, 74, 100, 124}));

    view.OnAsciiMode();
    while (view.IsReplaying()) {
        view.OnTimer(CKorvaneView::kReplayTimer);
    }
    Rows(1);
    surface.cells.clear();
    PrintJob();
    ASSERT_EQ(surface.cells.size(), 2u);
    EXPECT_EQ(surface.cells[1].cell, (PrintRect{100, 74, 200, 124}));
    EXPECT_EQ(surface.cells[1].text, "AB..");

    view.OnBinaryMode();
    Rows(1);
    surface.cells.clear();
    PrintJob();
    ASSERT_EQ(surface.cells.size(), 3u);
    EXPECT_EQ(surface.cells[1].text, "41 42 0D 0A ");
    EXPECT_EQ(surface.cells[2].cell,
              (PrintRect{100 + 16 * 60, 74, 200 + 16 * 60, 124}));  // 16 x "MMM"
    EXPECT_EQ(surface.cells[2].text, "AB..");
}

// On a finer page the cells keep their width on paper: at 1200 dpi the port cell is 400 dots
// wide, so the port number never runs into the data; the header and the rules stay where they are.
TEST_F(PrintLayoutTest, CellsKeepTheirWidthOnPaperAtAnyResolution) {
    view.OnBinaryMode();
    Rows(1);
    const struct {
        int dotsPerInch;
        int portRight;
    } pages[] = {{150, 100}, {300, 100}, {600, 200}, {1200, 400}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.dotsPerInch);
        surface.dotsPerInch = page.dotsPerInch;
        surface.cells.clear();
        surface.lines.clear();
        PrintJob();
        ASSERT_EQ(surface.cells.size(), 3u);
        const int p = page.portRight;
        EXPECT_EQ(surface.cells[0].cell, (PrintRect{0, 74, p, 124}));
        EXPECT_EQ(surface.cells[1].cell, (PrintRect{p, 74, 2 * p, 124}));
        EXPECT_EQ(surface.cells[2].cell, (PrintRect{p + 16 * 60, 74, 2 * p + 16 * 60, 124}));
        ASSERT_EQ(surface.lines.size(), 2u);
        EXPECT_EQ(surface.lines[0].cell, (PrintRect{0, 62, 2000, 62}));
    }
}

// A row longer than the bloc (the first row of a port is never cut) is shortened where its
// cell's place ends: the hex before the text, the text before the page's right edge.
TEST_F(PrintLayoutTest, NoCellTextReachesTheNextCellOrThePageEdge) {
    const struct {
        CKorvaneView::DisplayMode mode;
        std::string bytes;
        std::vector<std::string> texts;  // the cells of the first row
    } cases[] = {
        {CKorvaneView::kBinary,
         "ABCDEFGHIJKLMNOPQRST",  // 20 bytes: 60 hex characters, 1200 dots for 960: 15 bytes and
                                  // "..."
         {"1", "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F ...", "ABCDEFGHIJKLMNOPQRST"}},
        {CKorvaneView::kAscii,
         std::string(99, 'x'),  // 1980 dots in the 1900 from x = 100 to the page's edge
         {"1", std::string(92, 'x') + "..."}},
    };
    for (const auto& [mode, bytes, texts] : cases) {
        SCOPED_TRACE(mode);
        mode == CKorvaneView::kBinary ? view.OnBinaryMode() : view.OnAsciiMode();
        view.FinishReplay();
        view.AddRecord(test::MakeRecord(1, event::kRxChar, test::Bytes(bytes), 1));
        surface.cells.clear();
        PrintJob();
        std::vector<std::string> first;
        for (std::size_t i = 0; i < surface.cells.size(); ++i) {
            const auto& [cell, text] = surface.cells[i];
            const bool last = i + 1 == surface.cells.size() || surface.cells[i + 1].cell.left == 0;
            const int end = last ? surface.page.right : surface.cells[i + 1].cell.left;
            EXPECT_LE(cell.left + surface.TextWidth(text), end) << text;
            if (cell.top == surface.cells[0].cell.top) {
                first.push_back(text);
            }
        }
        EXPECT_EQ(first, texts);
    }
}

TEST_F(PrintLayoutTest, RowsUseThePrintFontHeaderAndFooterThePagesOwn) {
    surface.hasPrintFont = true;
    Rows(40);
    PrintJob();
    // Rows area 1000 dots with 40-dot rows: max(1, 1000 / 40 - 1) = 24 rows on the first page.
    EXPECT_EQ(surface.cells[23].text, "23");
    EXPECT_EQ(surface.cells[24].text, "24");
    EXPECT_EQ(surface.cells[24].cell.top, 74);  // first row of page 2
    EXPECT_EQ(surface.texts[0].cell.top, 0);
    EXPECT_EQ(surface.texts[1].cell.top, 1098);  // the footer at the bottom less the page font's 50
}

TEST(CopyTextTest, SelectedRowsInOrderWithTabsAndCrLf) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    doc.counterFrequency = 1000;
    doc.AddCapturedRecord(test::MakeRecord(1, event::kRxChar, {}, 0));
    test::RecordingListControl control;
    CKorvaneView view(doc, control);
    view.OnExpertMode();
    for (int i = 0; i < 8; ++i) {
        auto record = test::MakeRecord(i, event::kRxChar,
                                       test::Bytes(std::string(i == 5 ? 300 : 1, 'x')), i * 500);
        view.AddRecord(std::move(record));
    }
    const std::string text = CopyText(view, {6, 2, 5});
    const std::string state = "\tcdbr|cdrxyet 0 0 \t";
    EXPECT_EQ(
        text, "2\t (0001)  EV_RXCHAR |\t (   0) " + state + "78 \tx\t\t 1.000000000\r\n" +
                  "5\t (0001)  EV_RXCHAR |\t (   0) " + state +
                  [] {
                      std::string hex;
                      for (int i = 0; i < 300; ++i) {
                          hex += "78 ";
                      }
                      return hex;
                  }() +
                  "\t" + std::string(300, 'x') + "\t\t 2.500000000\r\n" +
                  "6\t (0001)  EV_RXCHAR |\t (   0) " + state + "78 \tx\t\t 3.000000000\r\n");
    EXPECT_EQ(CopyText(view, {}), "");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The frames view's printout: the headings on top of every page, the frames' cells in columns,
// none running into the next.
TEST(FramePrintLayout, EveryPageHasTheHeadingsAndNoCellReachesTheNext) {
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    doc.counterFrequency = 1'000'000;
    FrameRows rows{doc};
    FrameOptions silence;
    silence.protocol = FrameOptions::Protocol::Silence;
    rows.SetOptions(silence);
    rows.SetChannels({FrameSplitter::Port{1, {9600, 8, 0, 0}}, FrameSplitter::Port{}});
    for (int i = 0; i < 40; ++i) {
        doc.AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Bytes("0123456789ABCDEF"),
                                               1'000'000 * (i + 1)));
    }
    while (rows.Update(std::nullopt)) {
    }
    ASSERT_EQ(rows.RowCount(), 40u);

    RecordingSurface surface;
    FramePrintLayout layout(rows);
    layout.OnBeginPrinting();
    std::vector<std::vector<std::string>> pages;  // the Port cells of each page
    for (PrintInfo info{1, surface.Printable(), true};; ++info.currentPage) {
        info.drawRect = surface.Printable();
        layout.OnPrepareDC(surface, info);
        if (!info.continuePrinting) {
            break;
        }
        const std::size_t before = surface.cells.size();
        layout.OnPrint(surface, info);
        pages.emplace_back();
        for (std::size_t i = before; i < surface.cells.size(); ++i) {
            const auto& [cell, text] = surface.cells[i];
            EXPECT_LE(surface.TextWidth(text), cell.right - cell.left) << text;
            if (cell.left == 0) {
                pages.back().push_back(text);
            }
        }
    }
    layout.OnEndPrinting();
    // 19 lines in the rows area: the headings and 18 frames.
    ASSERT_EQ(pages.size(), 3u);
    const std::size_t frames[] = {18, 18, 4};
    for (std::size_t page = 0; page < 3; ++page) {
        ASSERT_EQ(pages[page].size(), frames[page] + 1) << page;
        EXPECT_EQ(pages[page][0], "Port");
        EXPECT_EQ(pages[page][1], "1");
    }
    // The bytes are cut short where the column ends: 16 bytes need 47 characters.
    const auto bytes =
        std::find_if(surface.cells.begin(), surface.cells.end(),
                     [](const auto& drawn) { return drawn.text.rfind("30 31", 0) == 0; });
    ASSERT_NE(bytes, surface.cells.end());
    EXPECT_EQ(bytes->text.substr(bytes->text.size() - 3), "...");
}

}  // namespace
}  // namespace korvane
