/*
 * Paints a list cell itself, without the base class's drawing, so that highlight and colours are
 * decided for the row as a whole. The list supplies the row's state and colours, the model the
 * text and alignment.
 */
#include "FullRowDelegate.h"

#include <QPainter>

#include "CListViewEx.h"
#include "TextFit.h"

namespace korvane {

FullRowDelegate::FullRowDelegate(CListViewEx& list) : QStyledItemDelegate(&list), list_(list) {}

void FullRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const int row = index.row();
    const bool highlighted = list_.IsRowHighlighted(row);
    const QPalette& palette = option.palette;
    painter->save();
    // The background is filled even for an empty cell, so the row's colour has no gaps.
    painter->fillRect(option.rect,
                      highlighted ? palette.highlight().color() : list_.GetRowBackColour(row));
    painter->setPen(highlighted ? palette.highlightedText().color() : list_.GetRowTextColour(row));
    painter->setFont(option.font);

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        const bool first = index.column() == 0;
        const int inset = first ? kFirstInset : kOtherInset;
        const int margin = first ? kFirstMargin : kOtherMargin;
        const QFontMetrics metrics(option.font);
        // The text is measured in the font it is drawn with, as UTF-8 parts turned back into
        // QString. The margin here is the room kept free when fitting, apart from the inset used
        // for drawing.
        const std::string shown = ShortenToFit(
            text.toStdString(), option.rect.width(), margin, [&metrics](std::string_view part) {
                return metrics.horizontalAdvance(
                    QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
            });
        Qt::Alignment alignment = Qt::AlignLeft;
        const QVariant wanted = index.data(Qt::TextAlignmentRole);
        // The model's alignment holds only for text shown whole; shortened text stays at the left.
        if (shown == text.toStdString() && wanted.isValid()) {
            alignment = Qt::Alignment(wanted.toInt()) & Qt::AlignHorizontal_Mask;
        }
        const QRect area = option.rect.adjusted(inset, 0, -inset, 0);
        painter->drawText(
            area,
            static_cast<int>(alignment | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip),
            QString::fromStdString(shown));
    }
    painter->restore();
}

}  // namespace korvane
