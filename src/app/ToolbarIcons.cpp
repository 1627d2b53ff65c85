/*
 * Paints each toolbar image onto a transparent square pixmap, from plain shapes or a short text,
 * and returns it as an icon. The switch in MakeToolbarIcon() picks the drawing, with Letters() and
 * Page() as helpers working on the same painter.
 */
#include "ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

namespace korvane {

namespace {

// The shapes below use fixed pixel coordinates for a square of 32; another value would resize the
// canvas and recentre the letters but leave the shapes as they are.
constexpr int kSize = 32;

// Leaves its font and pen set on the painter, so callers draw their shapes first. The size is in
// pixels, not points, to fit the square whatever the screen's resolution.
void Letters(QPainter& p, const QString& text, const QColor& colour) {
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(17);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

void Page(QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{7, 3}, {20, 3}, {26, 9}, {26, 29}, {7, 29}}));
    // The outline cuts the corner from (20, 3) to (26, 9); these two strokes complete the folded
    // triangle.
    p.drawPolyline(QPolygonF({{20, 3}, {20, 9}, {26, 9}}));
}

}  // namespace

QIcon MakeToolbarIcon(ToolbarIcon kind) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
        case ToolbarIcon::New:
            Page(p);
            break;
        case ToolbarIcon::Open:
            p.setPen(QPen(QColor(120, 90, 20), 1.5));
            p.setBrush(QColor(240, 200, 90));
            p.drawPolygon(QPolygonF({{3, 9}, {11, 9}, {13, 12}, {27, 12}, {27, 27}, {3, 27}}));
            p.setBrush(QColor(250, 225, 130));
            // The front flap goes over the back and shares its bottom edge, while its top is
            // shifted right, which makes the folder look open.
            p.drawPolygon(QPolygonF({{7, 16}, {30, 16}, {27, 27}, {3, 27}}));
            break;
        case ToolbarIcon::Save:
            p.setPen(QPen(QColor(30, 40, 90), 1.5));
            p.setBrush(QColor(60, 80, 160));
            p.drawRect(4, 4, 24, 24);
            p.setBrush(Qt::white);
            p.drawRect(9, 5, 14, 9);
            p.setBrush(QColor(190, 190, 190));
            p.drawRect(10, 19, 12, 8);
            break;
        case ToolbarIcon::Go:
            Letters(p, "Go", QColor(0, 150, 0));
            break;
        case ToolbarIcon::Stop: {
            QPolygonF octagon;
            for (int i = 0; i < 8; ++i) {
                // Starting at 22.5 degrees gives flat sides at top and bottom: i = 1 and i = 2
                // both land at y of about 28.9.
                const double angle = (22.5 + 45.0 * i) * M_PI / 180.0;
                octagon << QPointF(16 + 14 * std::cos(angle), 16 + 14 * std::sin(angle));
            }
            p.setPen(QPen(Qt::white, 1.5));
            p.setBrush(QColor(200, 0, 0));
            p.drawPolygon(octagon);
            p.fillRect(8, 14, 16, 4, Qt::white);
            break;
        }
        case ToolbarIcon::Config:
            p.setPen(QPen(Qt::black, 1.2));
            p.setBrush(QColor(255, 250, 200));
            p.drawRect(6, 5, 20, 24);
            // Runs for y = 11, 15, 19 and 23, so four lines; the loop for the binding below
            // likewise gives four strokes, across the sheet's top edge at y = 5.
            for (int y = 11; y <= 25; y += 4) {
                p.drawLine(9, y, 23, y);
            }
            p.setPen(QPen(QColor(90, 90, 90), 2));
            for (int x = 9; x <= 23; x += 4) {
                p.drawLine(x, 3, x, 7);
            }
            break;
        case ToolbarIcon::Binary:
            Letters(p, "01", QColor(210, 0, 0));
            break;
        case ToolbarIcon::Ascii:
            Letters(p, "ab", QColor(0, 150, 0));
            break;
        case ToolbarIcon::Expert:
            Letters(p, "Ex", QColor(0, 128, 128));
            break;
        case ToolbarIcon::Frames:
            // Two frames of a line, the second one answering the first.
            p.setPen(QPen(QColor(40, 40, 120), 1.2));
            p.setBrush(QColor(170, 190, 240));
            p.drawRect(3, 7, 15, 7);
            p.setBrush(QColor(250, 200, 120));
            p.drawRect(14, 18, 15, 7);
            break;
        case ToolbarIcon::Print:
            p.setPen(QPen(Qt::black, 1.2));
            p.setBrush(Qt::white);
            p.drawRect(9, 3, 14, 10);
            p.setBrush(QColor(150, 150, 150));
            // The order makes the depth: the body covers the foot of the upper sheet, and the
            // lower sheet is then drawn over the body.
            p.drawRoundedRect(3, 12, 26, 12, 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(9, 20, 14, 9);
            break;
        case ToolbarIcon::About:
            p.setPen(QPen(QColor(150, 120, 0), 1.2));
            p.setBrush(QColor(255, 215, 0));
            p.drawEllipse(3, 3, 26, 26);
            Letters(p, "?", QColor(60, 40, 0));
            break;
    }
    // The painter must release the pixmap before QIcon copies it, since p itself lives until the
    // function returns.
    p.end();
    return QIcon(pixmap);
}

}  // namespace korvane
