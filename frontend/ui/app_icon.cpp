/*
 * Draws the program icon with a painter on a grid of sixteen units scaled to the pixmap's side,
 * and gathers renderings at five square sizes into one icon so the desktop can take the nearest.
 */
#include "app_icon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "bevel_widgets.h"

namespace kelvora {

namespace {

// A white page with a folded corner on a maroon tile, a blue K on the page.
QPixmap iconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every coordinate is in sixteenths of the side: at size 32 one unit is 2 pixels, so the page
    // spans x 6 to 26.
    const qreal unit = size / 16.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMaroon);
    painter.drawRoundedRect(QRectF(0, 0, size, size), 2 * unit, 2 * unit);

    QPainterPath page;
    page.moveTo(3 * unit, 2 * unit);
    page.lineTo(10 * unit, 2 * unit);
    page.lineTo(13 * unit, 5 * unit);
    page.lineTo(13 * unit, 14 * unit);
    page.lineTo(3 * unit, 14 * unit);
    page.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.setBrush(kCream.darker(130));
    // The fold is the corner cut off the page, (10,2) to (13,5) in units, shaded darker than
    // cream.
    painter.drawPolygon(
        QPolygonF({QPointF(10 * unit, 2 * unit), QPointF(10 * unit, 5 * unit), QPointF(13 * unit, 5 * unit)}));

    QFont font;
    font.setBold(true);
    // Truncated to whole pixels: at size 24 the K is 13 pixels, not 13.5.
    font.setPixelSize(static_cast<int>(9 * unit));
    painter.setFont(font);
    painter.setPen(kDarkBlue);
    painter.drawText(QRectF(3 * unit, 4 * unit, 10 * unit, 10 * unit), Qt::AlignCenter, QStringLiteral("K"));
    return pixmap;
}

}  // namespace

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(iconPixmap(size));
    return icon;
}

}  // namespace kelvora
