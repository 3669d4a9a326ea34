/*
 * Drives the main window through widgets found by object name, as a user would. rightClickFolder
 * expands the folder's ancestors, scrolls until the folder's row shows at full height,
 * right-clicks the visible part of the row, and reports whether the folder is then selected.
 * requestThroughWindow picks the office, retypes the number and clicks the request button.
 */
#include "window_driving.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace kelvora_test {

namespace {

constexpr int kLongestWaitMs = 10000;

}  // namespace

bool rightClickFolder(QWidget* window, const QString& folder) {
    auto* tree = window->findChild<QTreeView*>("SelOutput");
    auto* model = tree ? qobject_cast<QFileSystemModel*>(tree->model()) : nullptr;
    if (!model) return false;
    const QModelIndex index = model->index(folder);
    if (!index.isValid()) return false;
    // Collapsed ancestors would leave the row without a visual rect to scroll to or click.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) tree->expand(parent);
    // A name wider than the tree is clicked in the part of it that shows.
    auto shownPart = [&] { return tree->visualRect(index) & tree->viewport()->rect(); };
    const bool shown = QTest::qWaitFor(
        [&] {
            // Scrolling is repeated on every poll because QFileSystemModel loads rows
            // asynchronously, which can move the row.
            tree->scrollTo(index);
            return shownPart().height() == tree->visualRect(index).height() && !shownPart().isEmpty();
        },
        kLongestWaitMs);
    if (!shown) return false;
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, shownPart().center());
    return tree->selectionModel()->isSelected(index);
}

void requestThroughWindow(QWidget* window, const QString& officeCode, const QString& number) {
    auto* office = window->findChild<QComboBox*>("PatentServer");
    office->setCurrentIndex(office->findText(officeCode));
    auto* numberField = window->findChild<QLineEdit*>("PatentNumber");
    // Clearing the field first keeps keyClicks from appending to an earlier number.
    numberField->clear();
    QTest::keyClicks(numberField, number);
    QTest::mouseClick(window->findChild<QPushButton*>("Button1"), Qt::LeftButton);
}

}  // namespace kelvora_test
