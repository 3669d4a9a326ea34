// The panel and the bevel frame of the window, drawn in the old 3D manner:
// a lowered edge is dark at the top left and light at the bottom right.
#pragma once

#include <QColor>
#include <QWidget>

namespace kelvora {

inline const QColor kCream(255, 251, 240);
inline const QColor kMaroon(128, 0, 0);
inline const QColor kDarkBlue(0, 0, 160);

// A cream panel with a raised outer and a lowered inner edge, optionally
// inside a single dark border.
class BevelPanel : public QWidget {
public:
    BevelPanel(QWidget* parent, bool withSingleBorder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool singleBorder;
};

// A lowered frame drawn over the window's background; it takes no input.
class BevelFrame : public QWidget {
public:
    explicit BevelFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kelvora
