/*
 * Shows a text cut to the label's width while keeping the whole of it. The full and shortest texts
 * are stored apart from what the label displays, and the size hints are measured from those two,
 * so shortening never shrinks the width asked for. New text, a resize or a font change leads back
 * to the same fitting step.
 */
#include "StatusPane.h"

#include <QEvent>

#include "PathFit.h"

namespace korvane {

namespace {

// Room around the text: the label's margins and a pixel that keeps the last glyph whole.
constexpr int kSpare = 2;

}  // namespace

StatusPane::StatusPane(QWidget* parent) : QLabel(parent) {
    // Plain text keeps characters such as < in a path or message from being read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void StatusPane::SetFullText(const QString& text) {
    if (text == full_) {
        return;
    }
    full_ = text;
    setToolTip(text);
    Fit();
    updateGeometry();
}

void StatusPane::SetShortestText(const QString& text) {
    if (text == shortest_) {
        return;
    }
    shortest_ = text;
    Fit();
    updateGeometry();
}

int StatusPane::TextWidth(const QString& text) const {
    const QMargins margins = contentsMargins();
    return fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * margin() +
           kSpare;
}

QSize StatusPane::sizeHint() const {
    ensurePolished();  // a style sheet's font
    return {TextWidth(full_), QLabel::minimumSizeHint().height()};
}

QSize StatusPane::minimumSizeHint() const {
    ensurePolished();
    // With no shortest form set, the pane may shrink to a lone ellipsis.
    const QString least = shortest_.isEmpty() ? QString(QChar(0x2026)) : shortest_;
    // The smaller of the two, so a shortest form wider than the full text cannot push the minimum
    // above sizeHint.
    return {std::min(TextWidth(least), TextWidth(full_)), QLabel::minimumSizeHint().height()};
}

void StatusPane::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void StatusPane::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        Fit();
    }
}

void StatusPane::Fit() {
    const QMargins margins = contentsMargins();
    // The inverse of TextWidth: with no margins, a pane 100 wide leaves 98 for text, and one given
    // its sizeHint holds the full text exactly.
    const int room = width() - margins.left() - margins.right() - 2 * margin() - kSpare;
    const QFontMetrics metrics = fontMetrics();
    const auto measure = [&metrics](std::string_view text) {
        return metrics.horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    };
    const std::string full = full_.toStdString();
    if (const auto shown = ShortenPathsOnlyToFit(full, room, measure)) {
        QLabel::setText(QString::fromStdString(*shown));
    } else if (!shortest_.isEmpty() && TextWidth(shortest_) <= width()) {
        // Where even the shortest paths leave too little room, the shortest form says what the
        // words before the path say, whole.
        QLabel::setText(shortest_);
    } else {
        QLabel::setText(QString::fromStdString(ShortenPathsToFit(full, room, measure)));
    }
}

}  // namespace korvane
