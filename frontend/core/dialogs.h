// The dialogs the front end shows, behind one interface so that the request
// and the settings handlers can run with scripted answers.
#pragma once

#include <optional>
#include <string>

namespace kelvora {

enum class MessageKind { error, information };

enum class ButtonSet { ok, okCancel, yesNo };

// The button that closed a message dialog; closed when it was closed any
// other way (Escape, the window's close box).
enum class DialogAnswer { ok, cancel, yes, no, closed };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal message dialog titled "Error" or "Information" with its icon.
    virtual DialogAnswer messageDialog(MessageKind kind, const std::string& text, ButtonSet buttons) = 0;

    // A plain message titled with the application title, without icon, OK.
    virtual void plainMessage(const std::string& text) = 0;

    // A system message box with the caller's title, a warning icon and OK.
    virtual void systemMessageBox(const std::string& text, const std::string& title) = 0;

    // The application's error box: what is shown for a failure that ends a
    // handler. Titled with the application title, error icon, OK.
    virtual void applicationError(const std::string& text) = 0;

    // The folder dialog: file-system folders only, no button for a new
    // folder. startFolder is preselected when not empty. Returns the chosen
    // folder, or nothing when cancelled.
    virtual std::optional<std::string> chooseFolder(const std::string& prompt, const std::string& startFolder) = 0;
};

}  // namespace kelvora
