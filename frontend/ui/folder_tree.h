// The output folder tree: the folders of the file system, nothing selected
// until the user picks one; a right click selects the folder under the mouse.
#pragma once

#include <QFileIconProvider>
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
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The desktop's folder icons, or the style's where the desktop has none.
    QFileIconProvider icons;
    QFileSystemModel* fileSystemModel;
};

}  // namespace kelvora
