#include "folder_tree.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMouseEvent>

namespace kelvora {

namespace {

constexpr int kNameColumn = 0;

// Opens the branches down to the user's home folder, so that it is in view.
void expandToHome(QTreeView* view, QFileSystemModel* model) {
    QModelIndex index = model->index(QDir::homePath());
    while (index.isValid()) {
        view->expand(index);
        index = index.parent();
    }
}

}  // namespace

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent), fileSystemModel(new QFileSystemModel(this)) {
    fileSystemModel->setIconProvider(&icons);
    fileSystemModel->setOption(QFileSystemModel::DontWatchForChanges);
    fileSystemModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    fileSystemModel->setReadOnly(true);
    fileSystemModel->setRootPath(QDir::rootPath());
    setModel(fileSystemModel);
    for (int column = kNameColumn + 1; column < fileSystemModel->columnCount(); ++column) hideColumn(column);
    header()->hide();
    // Folders in name order, as a person looks for them: the model loads a
    // folder's entries in the background, so each is sorted once loaded.
    setSortingEnabled(true);
    sortByColumn(kNameColumn, Qt::AscendingOrder);
    connect(fileSystemModel, &QFileSystemModel::directoryLoaded, this,
            [this] { fileSystemModel->sort(kNameColumn, Qt::AscendingOrder); });
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    expandToHome(this, fileSystemModel);
}

// The model's worker thread uses the icon provider: the model goes first.
FolderTree::~FolderTree() { delete fileSystemModel; }

std::string FolderTree::selectedFolder() const {
    const QModelIndexList selected = selectionModel()->selectedRows(kNameColumn);
    if (selected.isEmpty()) return std::string();
    return fileSystemModel->filePath(selected.first()).toStdString();
}

void FolderTree::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) setCurrentIndex(index);
    event->accept();
}

// A right click only selects; the window's popup belongs to the window.
void FolderTree::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

}  // namespace kelvora
