// One "Get Patent" request: from the inputs of the window to one PDF file of
// the whole patent in the output folder.
#pragma once

#include <string>

#include "dialogs.h"
#include "downloader.h"
#include "folder_settings.h"
#include "program_launcher.h"
#include "request_view.h"

namespace kelvora {

struct RequestServices {
    RequestView& view;
    Dialogs& dialogs;
    Downloader& downloader;
    ProgramLauncher& launcher;
};

// Runs the request to its end on the calling thread, every failure shown in
// its own dialog. Once the output folder is confirmed, both folders of
// folders keep a trailing '/'. Throws std::runtime_error when the downloaded
// navigation page cannot be read back; the caller shows it in the
// application's error box.
void requestPatent(FolderSettings& folders, const RequestServices& services, const std::string& serviceBaseUrl);

}  // namespace kelvora
