/*
 * Shows a message box's text in a read-only QTextEdit that sizes itself as a label would. The
 * constructor takes the label's font and colours and removes the frame, scroll bars, background
 * fill and document margin, so only the text shows. Every size comes from laidOutSize, which lays
 * the plain text out in a separate QTextDocument with the widget's font, wrap options and margin.
 * minimumSizeHint uses the one-line width capped at kWidestLinePixels, and heightForWidth uses the
 * height of the text wrapped to a given width.
 */
#include "message_text.h"

#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace kelvora {

namespace {

// A text wider than this on one line is wrapped: the box grows to it, no
// wider, as a message box does with a text of many words.
constexpr int kWidestLinePixels = 360;

}  // namespace

MessageText::MessageText(const QString& text, const QFont& font, const QPalette& palette, QWidget* parent)
    : QTextEdit(parent) {
    setFont(font);
    QPalette colours = palette;
    // A QTextEdit paints its text in the Text role, so the label's WindowText colour is put there.
    colours.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    setPalette(colours);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    setPlainText(text);
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);  // as a label whose text the mouse selects
    setAccessibleName(text);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSizeF MessageText::laidOutSize(qreal width) const {
    QTextDocument laidOut;
    laidOut.setDefaultFont(font());
    laidOut.setDefaultTextOption(document()->defaultTextOption());
    laidOut.setDocumentMargin(document()->documentMargin());
    laidOut.setPlainText(toPlainText());
    laidOut.setTextWidth(width);
    return laidOut.size();
}

int MessageText::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int textWidth = std::max(width - margins.left() - margins.right(), 1);
    return static_cast<int>(std::ceil(laidOutSize(textWidth).height())) + margins.top() + margins.bottom();
}

QSize MessageText::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // A width of -1 leaves lines unwrapped, which gives the widest line; a 500-pixel line gives
    // 360 plus the left and right margins.
    const int oneLine = static_cast<int>(std::ceil(laidOutSize(-1).width()));
    const int width = std::min(oneLine, kWidestLinePixels) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize MessageText::sizeHint() const { return minimumSizeHint(); }

}  // namespace kelvora
