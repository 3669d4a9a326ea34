// One "Get Patent" request: from the inputs of the window to one PDF file of
// the whole patent in the output folder.
#pragma once

#include <cstdint>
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

// The largest bodies a request takes: a larger navigation page ends it, a
// larger page is a page that failed.
struct RequestLimits {
    std::uint64_t navigationPageBytes = 1024 * 1024;
    std::uint64_t pageBytes = 100 * 1024 * 1024;
};

// Runs the request to its end on the calling thread, every failure shown in
// its own dialog. Once the output folder is confirmed, both folders of
// folders keep a trailing '/'. The request's files live in a folder of its
// own inside the temporary folder, made for it and removed at its end, so
// that no file it did not download is joined or delivered, and no file
// outside it (the temporary folder may be the user's output folder) is
// removed. Throws
// std::runtime_error when the downloaded navigation page cannot be read
// back; the caller shows it in the application's error box.
void requestPatent(FolderSettings& folders, const RequestServices& services, const std::string& serviceBaseUrl,
                   const RequestLimits& limits = {});

}  // namespace kelvora
