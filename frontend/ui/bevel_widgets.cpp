/*
 * Paints the window's raised and lowered edges with one helper that outlines a rectangle one pixel
 * wide, top and left in one colour, bottom and right in another. Swapping the two colours turns a
 * raised edge into a lowered one.
 */
#include "bevel_widgets.h"

#include <QPainter>

namespace kelvora {

namespace {

const QColor kHighlight(255, 255, 255);
const QColor kShadow(128, 128, 128);

// One pixel wide edge along the inside of rect.
void drawEdge(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

}  // namespace

BevelPanel::BevelPanel(QWidget* parent, bool withSingleBorder) : QWidget(parent), singleBorder(withSingleBorder) {}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kCream);
    QRect edge = rect();
    if (singleBorder) {
        drawEdge(painter, edge, Qt::black, Qt::black);
        // Each ring shrinks the rectangle one pixel per side, so with the border the lowered edge
        // lies two pixels in.
        edge.adjust(1, 1, -1, -1);
    }
    drawEdge(painter, edge, kHighlight, kShadow);
    edge.adjust(1, 1, -1, -1);
    drawEdge(painter, edge, kShadow, kHighlight);
}

// Mouse events pass through the frame to the widgets beneath it.
BevelFrame::BevelFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void BevelFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawEdge(painter, rect(), kShadow, kHighlight);
}

}  // namespace kelvora
