// Dialogs answered from a script, and a view that logs what the request
// shows, so that a request can run without a window.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"
#include "request_view.h"

namespace kelvora_test {

// Records every dialog as one line:
//   "Error [OK Cancel]: text", "Information [Yes No]: text", "Message: text",
//   "Box Error: text", "Application error: text", "Folder <prompt> at <start>".
class ScriptedDialogs : public kelvora::Dialogs {
public:
    std::vector<std::string> shown;
    // Answers of message dialogs in turn; when none is left, a question is
    // answered Yes and any other dialog OK.
    std::deque<kelvora::DialogAnswer> answers;
    // Folders chosen in the folder dialogs in turn; nothing stands for Cancel.
    std::deque<std::optional<std::string>> folders;
    // Called while a dialog is up, once it is recorded.
    std::function<void()> whileShown;

    kelvora::DialogAnswer messageDialog(kelvora::MessageKind kind, const std::string& text,
                                        kelvora::ButtonSet buttons) override;
    void plainMessage(const std::string& text) override;
    void systemMessageBox(const std::string& text, const std::string& title) override;
    void applicationError(const std::string& text) override;
    std::optional<std::string> chooseFolder(const std::string& prompt, const std::string& startFolder) override;

private:
    void record(const std::string& line);
};

// Logs "repaint", "page <text>", "count <text>" and "bar <position>".
class RecordingView : public kelvora::RequestView {
public:
    std::string office = "EP";
    std::string number = "1234567";
    std::string folder;
    std::vector<std::string> log;

    std::string officeCode() override { return office; }
    std::string patentNumber() override { return number; }
    std::string selectedFolder() override { return folder; }
    void repaintWindow() override { log.push_back("repaint"); }
    void showCurrentPage(const std::string& text) override { log.push_back("page " + text); }
    void showPageCount(const std::string& text) override { log.push_back("count " + text); }
    void showProgress(int position) override { log.push_back("bar " + std::to_string(position)); }
};

}  // namespace kelvora_test
