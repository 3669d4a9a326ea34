// The dialogs as modal Qt message boxes and a Qt folder dialog.
#pragma once

#include "dialogs.h"

class QWidget;

namespace kelvora {

class QtDialogs : public Dialogs {
public:
    // Message boxes are centred on window once it is given, the folder
    // dialog on the monitor that shows it.
    void setOwner(QWidget* window) { owner = window; }

    DialogAnswer messageDialog(MessageKind kind, const std::string& text, ButtonSet buttons) override;
    void plainMessage(const std::string& text) override;
    void systemMessageBox(const std::string& text, const std::string& title) override;
    void applicationError(const std::string& text) override;
    std::optional<std::string> chooseFolder(const std::string& prompt, const std::string& startFolder) override;

private:
    QWidget* owner = nullptr;
};

}  // namespace kelvora
