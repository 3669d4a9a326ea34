// The text of a message box, in place of the box's own label: read-only,
// selectable with the mouse as the label was, and wrapped at word
// boundaries, or anywhere within a run too long for a line (a path, a long
// key). The text stays as written: what is read out, selected or copied is
// the text given, character for character.
#pragma once

#include <QTextEdit>

namespace kelvora {

class MessageText : public QTextEdit {
public:
    // Drawn in font and the colours of palette, as a label of them would be.
    MessageText(const QString& text, const QFont& font, const QPalette& palette, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    // The text laid out in lines of at most width pixels (none: one line each).
    QSizeF laidOutSize(qreal width) const;
};

}  // namespace kelvora
