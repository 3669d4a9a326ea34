// Reading what the screen shows (the X server's pixels, what the user
// sees) and waiting, a bounded while, until it shows what the window paints.
#pragma once

#include <QImage>
#include <QRect>
#include <functional>

class QWidget;

namespace kelvora_test {

// Reads an area of the screen (global coordinates); a null image when the
// screen cannot be read.
using ScreenReader = std::function<QImage(const QRect&)>;

// The area as Qt's own connection to the display reads it.
QImage screenPixels(const QRect& area);

// The number of pixels in which a and b differ; more than either holds
// when their sizes differ.
int differingPixels(const QImage& a, const QImage& b);

// Waits until the screen, read by read, shows area of widget (widget
// coordinates) pixel for pixel as the widget paints it: its picture reached
// the screen, not only the widget. Only the part on the screen is compared
// (a box may stand over its edge). False after timeoutMs.
bool waitUntilShownAsPainted(QWidget* widget, const QRect& area, const ScreenReader& read, int timeoutMs);

}  // namespace kelvora_test
