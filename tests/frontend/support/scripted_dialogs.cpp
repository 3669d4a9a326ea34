/*
 * Implements the Dialogs interface without a window. Each call appends one line of text to shown,
 * and answers and folder choices are taken from the front of their queues, so a test scripts them
 * in the order the dialogs appear.
 */
#include "scripted_dialogs.h"

namespace kelvora_test {

using kelvora::ButtonSet;
using kelvora::DialogAnswer;

namespace {

const char* buttonNames(ButtonSet buttons) {
    switch (buttons) {
        case ButtonSet::ok: return "[OK]";
        case ButtonSet::okCancel: return "[OK Cancel]";
        case ButtonSet::yesNo: return "[Yes No]";
    }
    // Reached only for a value outside the three listed button sets.
    return "";
}

}  // namespace

void ScriptedDialogs::record(const std::string& line) {
    shown.push_back(line);
    // whileShown is called after the line is appended, so it already sees this dialog in shown.
    if (whileShown) whileShown();
}

DialogAnswer ScriptedDialogs::messageDialog(kelvora::MessageKind kind, const std::string& text, ButtonSet buttons) {
    const char* kindName = kind == kelvora::MessageKind::error ? "Error " : "Information ";
    record(kindName + std::string(buttonNames(buttons)) + ": " + text);
    if (!answers.empty()) {
        DialogAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == ButtonSet::yesNo ? DialogAnswer::yes : DialogAnswer::ok;
}

void ScriptedDialogs::plainMessage(const std::string& text) { record("Message: " + text); }

void ScriptedDialogs::systemMessageBox(const std::string& text, const std::string& title) {
    record("Box " + title + ": " + text);
}

void ScriptedDialogs::applicationError(const std::string& text) { record("Application error: " + text); }

std::optional<std::string> ScriptedDialogs::chooseFolder(const std::string& prompt, const std::string& startFolder) {
    record("Folder " + prompt + " at " + startFolder);
    // An empty queue gives no folder, the same as a queued nullopt, which stands for Cancel.
    if (folders.empty()) return std::nullopt;
    std::optional<std::string> chosen = folders.front();
    folders.pop_front();
    return chosen;
}

}  // namespace kelvora_test
