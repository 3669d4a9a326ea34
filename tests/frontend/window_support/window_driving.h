// Driving the window as a user would: picking a folder in the tree with the
// right mouse button, typing the number and clicking "Get Patent".
#pragma once

#include <QString>

class QWidget;

namespace kelvora_test {

// Brings folder into view in the window's folder tree and right-clicks it.
// True when it is then the selected folder.
bool rightClickFolder(QWidget* window, const QString& folder);

// Chooses the office code, types the number and clicks "Get Patent".
void requestThroughWindow(QWidget* window, const QString& officeCode, const QString& number);

}  // namespace kelvora_test
