#include "qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

#include "message_text.h"
#include "messages.h"

namespace kelvora {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// A message box wraps its text at blanks only, so a long run of other
// characters (a path, a long key) would pass its edge. Its own label gives
// way to a text that wraps such a run where it must. The label keeps the
// text, unshown, for the box's text() and what assistive technology reads
// of the box. The text is always plain: it carries folder names and patent
// numbers, which must never be taken for markup.
void setMessageText(QMessageBox& box, const std::string& text) {
    const QString message = fromUtf8(text);
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    if (!label || !box.layout()) return;
    auto* shown = new MessageText(message, label->font(), label->palette(), &box);
    shown->setObjectName("messageText");
    delete box.layout()->replaceWidget(label, shown);
    box.layout()->setAlignment(shown, label->alignment() & Qt::AlignVertical_Mask);
    label->hide();
}

void showBox(QMessageBox::Icon icon, const std::string& title, const std::string& text, QWidget* owner) {
    QMessageBox box(icon, fromUtf8(title), QString(), QMessageBox::Ok, owner);
    setMessageText(box, text);
    box.exec();
}

DialogAnswer answerFor(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Ok: return DialogAnswer::ok;
        case QMessageBox::Cancel: return DialogAnswer::cancel;
        case QMessageBox::Yes: return DialogAnswer::yes;
        case QMessageBox::No: return DialogAnswer::no;
        default: return DialogAnswer::closed;
    }
}

QMessageBox::StandardButtons standardButtons(ButtonSet buttons) {
    switch (buttons) {
        case ButtonSet::ok: return QMessageBox::Ok;
        case ButtonSet::okCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case ButtonSet::yesNo: return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// The frame the window manager puts around the owner, which it puts around
// a dialog too once that is shown.
QMargins frameOf(const QWidget* window) {
    if (!window) return QMargins();
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Centres the dialog, frame included, on the monitor that shows the owner
// (the primary one without an owner), rather than over the owner; a dialog
// larger than the monitor keeps its top left corner on it.
void centreOnOwnersMonitor(QWidget& dialog, const QWidget* owner) {
    const QWidget* window = owner ? owner->window() : nullptr;
    QScreen* monitor = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!monitor) return;
    const QRect area = monitor->availableGeometry();
    dialog.adjustSize();
    const QSize outer = dialog.size().grownBy(frameOf(window));
    dialog.move(std::max(area.left(), area.left() + (area.width() - outer.width()) / 2),
                std::max(area.top(), area.top() + (area.height() - outer.height()) / 2));
}

}  // namespace

DialogAnswer QtDialogs::messageDialog(MessageKind kind, const std::string& text, ButtonSet buttons) {
    const bool error = kind == MessageKind::error;
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    error ? text::kErrorTitle : text::kInformationTitle, QString(), standardButtons(buttons), owner);
    setMessageText(box, text);
    if (buttons == ButtonSet::yesNo) {
        // Escape and the close box would count as No; they close the
        // question through a button of their own instead.
        QPushButton* closer = box.addButton(QString(), QMessageBox::RejectRole);
        closer->hide();
        box.setEscapeButton(closer);
    }
    box.exec();
    return answerFor(box.standardButton(box.clickedButton()));
}

void QtDialogs::plainMessage(const std::string& text) {
    showBox(QMessageBox::NoIcon, text::kApplicationTitle, text, owner);
}

void QtDialogs::systemMessageBox(const std::string& text, const std::string& title) {
    showBox(QMessageBox::Warning, title, text, owner);
}

void QtDialogs::applicationError(const std::string& text) {
    showBox(QMessageBox::Critical, text::kApplicationTitle, text, owner);
}

std::optional<std::string> QtDialogs::chooseFolder(const std::string& prompt, const std::string& startFolder) {
    QFileDialog dialog(owner, fromUtf8(prompt));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    dialog.setDirectory(startFolder.empty() ? QDir::homePath() : fromUtf8(startFolder));
    if (QToolButton* newFolder = dialog.findChild<QToolButton*>("newFolderButton")) newFolder->hide();
    centreOnOwnersMonitor(dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace kelvora
