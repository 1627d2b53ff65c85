/*
 * Searches the target view's rows for a text or byte pattern in short slices run from a
 * zero-interval timer. A Find goes through PrepareSearch, which keeps or replaces the search, and
 * then Answer, which selects a row if the search already knows it; if not, Step runs the search on
 * until Answer does. wanted_ holds the request still open, search_ the matches gathered so far and
 * shownRow_ the match whose count is kept current. Matches are row numbers of the target, so
 * Forget has to be called whenever its rows are made again.
 */
#include "FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "CKorvaneView.h"
#include "CaptureListView.h"
#include "CaptureTableModel.h"
#include "FrameRows.h"
#include "FrameSearch.h"
#include "FramesListView.h"
#include "RowSearch.h"

namespace korvane {

namespace {
constexpr std::chrono::milliseconds kSlice{10};  // searching between the window's events
}  // namespace

// The first target holds a reference to the list, which must therefore outlive the bar or be
// replaced through SetTarget.
FindBar::FindBar(CaptureListView& list, QWidget* parent)
    : QWidget(parent),
      target_(Of(list)),
      text_(new QLineEdit(this)),
      hex_(new QCheckBox("He&x", this)),
      matchCase_(new QCheckBox("Match &case", this)),
      status_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* close = new QToolButton(this);
    close->setText("\u2715");
    close->setToolTip("Close the find bar (Escape)");
    close->setAutoRaise(true);
    auto* label = new QLabel("Find:", this);
    label->setBuddy(text_);
    text_->setPlaceholderText("text, or hex bytes such as 0D 0A or 7E ?? 01");
    text_->setClearButtonEnabled(true);
    auto* previous = new QPushButton("&Previous", this);
    auto* next = new QPushButton("&Next", this);
    previous->setToolTip("Find Previous (Shift+F3)");
    next->setToolTip("Find Next (F3, Enter)");
    layout->addWidget(close);
    layout->addWidget(label);
    layout->addWidget(text_, 1);
    layout->addWidget(hex_);
    layout->addWidget(matchCase_);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(status_);
    // Room for six digits on both sides, so that the text field, which takes the rest of the
    // width, keeps its size while the count grows.
    status_->setMinimumWidth(fontMetrics().horizontalAdvance("000000 of 000000...") + 8);
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    connect(next, &QPushButton::clicked, this, &FindBar::FindNext);
    connect(previous, &QPushButton::clicked, this, &FindBar::FindPrevious);
    connect(text_, &QLineEdit::returnPressed, this, &FindBar::FindNext);
    connect(text_, &QLineEdit::textChanged, this, [this] { status_->clear(); });
    // Hex bytes have no case; the box is only disabled, so its tick is there again when Hex is
    // switched off.
    connect(hex_, &QCheckBox::toggled, this, [this](bool hex) { matchCase_->setEnabled(!hex); });
    // With interval 0 the timer fires once the waiting events are handled, so input and painting
    // get their turn between two slices.
    stepper_.setInterval(0);
    connect(&stepper_, &QTimer::timeout, this, &FindBar::Step);
    // An explicit hide keeps the bar closed when the parent window is shown; otherwise Qt would
    // show it along with the other children.
    hide();
}

FindBar::~FindBar() = default;

// The functions hold the list by reference and ask it for its rows at each call, so the row count
// is the one at the time of the Find, not at the time the target was made.
FindTarget FindBar::Of(CaptureListView& list) {
    return {&list, [&list] { return list.Rows().RowCount(); },
            [&list](const QString& text, bool hex, bool matchCase,
                    QString& error) -> std::unique_ptr<RowFinder> {
                std::optional<BytePattern> pattern;
                if (hex) {
                    std::string why;
                    pattern = BytePattern::Hex(text.toStdString(), &why);
                    if (!pattern) {
                        error = QString::fromStdString(why);
                        return nullptr;
                    }
                } else {
                    // The Text cell shows the bytes as the C library's locale has them.
                    pattern = BytePattern::Text(text.toLocal8Bit().toStdString(), !matchCase);
                }
                return std::make_unique<RowSearch>(list.Rows(), std::move(*pattern));
            }};
}

FindTarget FindBar::Of(FramesListView& frames) {
    return {&frames, [&frames] { return frames.Rows().RowCount(); },
            [&frames](const QString& text, bool hex, bool matchCase,
                      QString& error) -> std::unique_ptr<RowFinder> {
                if (!hex) {
                    // Unlike the capture list's text, this is passed as UTF-8, the encoding in
                    // which the frames model reads the cell texts.
                    return std::make_unique<FrameSearch>(frames.Rows(), text.toStdString(),
                                                         matchCase);
                }
                std::string why;
                std::optional<BytePattern> pattern = BytePattern::Hex(text.toStdString(), &why);
                if (!pattern) {
                    error = QString::fromStdString(why);
                    return nullptr;
                }
                return std::make_unique<FrameSearch>(frames.Rows(), std::move(*pattern));
            }};
}

// Forget comes first because the search in hand was made for the old target's rows. The typed text
// and the options stay, and the next Find makes a search for the new target from them.
void FindBar::SetTarget(FindTarget target) {
    Forget();
    target_ = std::move(target);
}

void FindBar::Open() {
    show();
    text_->setFocus();
    text_->selectAll();
}

// With search_ gone, PrepareSearch can't take the old matches for current ones, even when the text
// and options are unchanged.
void FindBar::Forget() {
    stepper_.stop();
    wanted_.reset();
    search_.reset();
    shownRow_.reset();
    status_->clear();
}

QString FindBar::StatusText() const {
    return status_->text();
}

void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Hiding leads to hideEvent, which drops the waiting request; the focus then goes to the
        // rows so that the keyboard works there at once.
        hide();
        target_.view->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Only the timer and the open request end here. The search keeps its matches, so a later Find for
// the same text goes on from where it stopped.
void FindBar::hideEvent(QHideEvent* event) {
    stepper_.stop();
    wanted_.reset();
    QWidget::hideEvent(event);
}

// Repeating a Find with the same text and options reuses the search, so rows already searched
// aren't searched again. After a refused pattern search_ is null, and the next Find tries the text
// afresh.
bool FindBar::PrepareSearch() {
    const QString text = text_->text();
    const bool hex = hex_->isChecked();
    const bool matchCase = matchCase_->isChecked();
    if (search_ && text == searchedText_ && hex == searchedHex_ && matchCase == searchedCase_) {
        return true;
    }
    search_.reset();
    if (text.isEmpty()) {
        status_->clear();
        return false;
    }
    QString error;
    search_ = target_.search(text, hex, matchCase, error);
    if (!search_) {
        status_->setText(error);
        return false;
    }
    // The row shown last was a match of the old pattern; left in place, Step would count it among
    // the new matches.
    shownRow_.reset();
    searchedText_ = text;
    searchedHex_ = hex;
    searchedCase_ = matchCase;
    return true;
}

void FindBar::Find(bool forward) {
    if (!isVisible()) {
        Open();
    }
    if (!PrepareSearch()) {
        return;
    }
    // Starting from the view's current row lets a click on another row move the place from which
    // the next Find goes on. A Find made while one is waiting replaces its origin and direction.
    origin_ = target_.view->CurrentRow();
    wanted_ = forward;
    if (!Answer()) {
        status_->setText("searching...");
        stepper_.start();
    }
}

// Runs one slice, then either tries the waiting request again or refreshes the count of the row
// shown. The timer goes on after a match is shown, so that the total becomes final. A finished
// search settles both directions in Answer, so no request is left waiting then.
void FindBar::Step() {
    if (!search_) {
        stepper_.stop();
        return;
    }
    (void)search_->Step(kSlice);
    if (wanted_) {
        if (!Answer()) {
            status_->setText(QString("searching... %1 found").arg(search_->Matches().size()));
        }
    } else if (shownRow_) {
        ShowCount(*shownRow_);  // the count goes on after the row was shown
    }
    if (search_->Done() && !wanted_) {
        stepper_.stop();
    }
}

// With matches at rows 5, 20 and 40, forward from 20 gives 40, and forward from 40 waits for the
// end of the search before going round to 5. Backward from 20 gives 5 once 20 rows are searched,
// while backward from 5 needs the whole search before it goes round to 40.
bool FindBar::Answer() {
    const bool done = search_->Done();
    std::optional<std::size_t> row;
    // Tells "no match yet" from "no match at all": an empty row means "not found" only when this
    // is true.
    bool known = false;
    if (*wanted_) {
        // Rows are searched in order: the first match found after the origin is the next one.
        row = search_->After(origin_);
        known = row.has_value() || done;
        if (!row && done) {
            row = search_->After(std::nullopt);  // round to the first
        }
    } else {
        // The match before the origin is known once the search has passed the origin.
        const std::size_t from = origin_.value_or(target_.rowCount());
        if (done || search_->SearchedRows() >= from) {
            row = search_->Before(from);
            known = row.has_value() || done;
            if (!row && done && !search_->Matches().empty()) {
                row = search_->Matches().back();  // round to the last
            }
        }
    }
    if (!known) {
        return false;
    }
    wanted_.reset();
    if (!row) {
        status_->setText("not found");
        return true;
    }
    target_.view->GoToRow(*row, QAbstractItemView::PositionAtCenter);
    shownRow_ = *row;
    ShowCount(*row);
    if (!done) {
        // Needed when Find was answered at once from matches already gathered, since the timer may
        // not be running then.
        stepper_.start();  // the count goes on
    }
    return true;
}

// For matches at 5, 20 and 40, row 20 has one match before it and shows "2 of 3", with dots while
// the total may still grow. The position is right even then, because rows are searched in order.
void FindBar::ShowCount(std::size_t row) {
    const bool done = search_->Done();
    status_->setText(QString("%1 of %2%3")
                         .arg(search_->MatchesBefore(row) + 1)
                         .arg(search_->Matches().size())
                         .arg(done ? "" : "..."));
}

}  // namespace korvane
