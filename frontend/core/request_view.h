// What the request needs of the window: the inputs as they stand, and the
// page counter and progress bar it moves.
#pragma once

#include <string>

namespace kelvora {

class RequestView {
public:
    virtual ~RequestView() = default;

    virtual std::string officeCode() = 0;      // the text the office list shows
    virtual std::string patentNumber() = 0;    // the text of the number field
    virtual std::string selectedFolder() = 0;  // the folder selected in the tree, empty when none

    // Redraws the whole window at once: the request blocks the window's
    // thread, so nothing else would.
    virtual void repaintWindow() = 0;

    // Each of these shows its value and is repainted at once.
    virtual void showCurrentPage(const std::string& text) = 0;
    virtual void showPageCount(const std::string& text) = 0;
    virtual void showProgress(int position) = 0;  // 0 to 100
};

}  // namespace kelvora
