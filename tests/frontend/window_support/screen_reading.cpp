/*
 * Compares what a widget paints with what the screen shows. screenPixels reads an area through
 * Qt's primary screen, and differingPixels counts mismatched pixels. waitUntilShownAsPainted keeps
 * grabbing both the widget's picture and the screen until they match exactly or the timeout
 * passes.
 */
#include "screen_reading.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace kelvora_test {

QImage screenPixels(const QRect& area) {
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

int differingPixels(const QImage& a, const QImage& b) {
    // Different sizes return more than both pixel counts together, so the result is never zero:
    // 10x10 against 10x11 gives 100 + 110 + 1 = 211.
    if (a.size() != b.size()) return a.width() * a.height() + b.width() * b.height() + 1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

bool waitUntilShownAsPainted(QWidget* widget, const QRect& area, const ScreenReader& read, int timeoutMs) {
    const QRect onScreen = QRect(widget->mapToGlobal(area.topLeft()), area.size()) & widget->screen()->geometry();
    if (onScreen.isEmpty()) return false;
    // The clipped global box is mapped back to widget coordinates, so the widget grab covers the
    // same pixels as the screen read.
    const QRect part(widget->mapFromGlobal(onScreen.topLeft()), onScreen.size());
    return QTest::qWaitFor(
        [&] {
            const QImage painted = widget->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage shown = read(onScreen);
            return !shown.isNull() && differingPixels(painted, shown.convertToFormat(QImage::Format_RGB32)) == 0;
        },
        timeoutMs);
}

}  // namespace kelvora_test
