// The output folder tree: the folders of the file system, nothing selected
// until the user picks one; a right click selects the folder under the mouse.
// It opens at the user's home folder, scrolls sideways where a name is wider
// than the tree, and tells each folder's full path as its tooltip.
#pragma once

#include <QFileIconProvider>
#include <QPersistentModelIndex>
#include <QTreeView>
#include <string>

class QFileSystemModel;

namespace kelvora {

class FolderTree : public QTreeView {
public:
    explicit FolderTree(QWidget* parent);
    ~FolderTree() override;

    // The selected folder's path, empty when none is selected.
    std::string selectedFolder() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void folderLoaded(const QString& folder);
    void bringHomeIntoView();

    // The desktop's folder icons, or the style's where the desktop has none.
    QFileIconProvider icons;
    QFileSystemModel* fileSystemModel;
    QPersistentModelIndex homeFolder;
    // Until the user moves through the tree, the folders above home that
    // load and sort after the start leave home in view.
    bool keepHomeInView = true;
};

}  // namespace kelvora
