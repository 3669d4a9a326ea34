#include "folder_tree.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace kelvora {

namespace {

constexpr int kNameColumn = 0;

// The folders of the file system, each telling its full path as its tooltip.
class FolderModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ToolTipRole && index.isValid()) return QDir::toNativeSeparators(filePath(index));
        return QFileSystemModel::data(index, role);
    }
};

// Opens the branches down to the user's home folder, the folder included.
void expandDownTo(QTreeView* view, const QModelIndex& folder) {
    for (QModelIndex index = folder; index.isValid(); index = index.parent()) view->expand(index);
}

bool isAtOrAbove(const QString& folder, const QString& below) {
    return below == folder || below.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

}  // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), fileSystemModel(new FolderModel(this)) {
    fileSystemModel->setIconProvider(&icons);
    fileSystemModel->setOption(QFileSystemModel::DontWatchForChanges);
    fileSystemModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    fileSystemModel->setReadOnly(true);
    fileSystemModel->setRootPath(QDir::rootPath());
    setModel(fileSystemModel);
    for (int column = kNameColumn + 1; column < fileSystemModel->columnCount(); ++column) hideColumn(column);
    header()->hide();
    // The column is as wide as its widest name, so that a long or deep name
    // shows whole behind a horizontal scroll bar instead of ending in "...".
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(kNameColumn, QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Folders in name order, as a person looks for them: the model loads a
    // folder's entries in the background, so each is sorted once loaded.
    setSortingEnabled(true);
    sortByColumn(kNameColumn, Qt::AscendingOrder);
    connect(fileSystemModel, &QFileSystemModel::directoryLoaded, this,
            [this](const QString& folder) { folderLoaded(folder); });
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    homeFolder = fileSystemModel->index(QDir::homePath());
    expandDownTo(this, homeFolder);
    // The keyboard starts at home too; nothing is selected until the user picks.
    selectionModel()->setCurrentIndex(homeFolder, QItemSelectionModel::NoUpdate);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { keepHomeInView = false; });
}

// The model's worker thread uses the icon provider: the model goes first.
FolderTree::~FolderTree() { delete fileSystemModel; }

std::string FolderTree::selectedFolder() const {
    const QModelIndexList selected = selectionModel()->selectedRows(kNameColumn);
    if (selected.isEmpty()) return std::string();
    return fileSystemModel->filePath(selected.first()).toStdString();
}

void FolderTree::folderLoaded(const QString& folder) {
    fileSystemModel->sort(kNameColumn, Qt::AscendingOrder);
    if (homeFolder.isValid() && isAtOrAbove(folder, fileSystemModel->filePath(homeFolder))) bringHomeIntoView();
}

// Home stands in the top row, its own folders below it.
void FolderTree::bringHomeIntoView() {
    if (keepHomeInView && homeFolder.isValid()) scrollTo(homeFolder, QAbstractItemView::PositionAtTop);
}

void FolderTree::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    bringHomeIntoView();
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
    keepHomeInView = false;
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) setCurrentIndex(index);
    event->accept();
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
    keepHomeInView = false;
    QTreeView::keyPressEvent(event);
}

void FolderTree::wheelEvent(QWheelEvent* event) {
    keepHomeInView = false;
    QTreeView::wheelEvent(event);
}

// A right click only selects; the window's popup belongs to the window.
void FolderTree::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace kelvora
