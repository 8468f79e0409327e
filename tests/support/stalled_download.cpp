/*
 * While alive, routes every HTTP transfer to a fake that sends nothing and sleeps until the
 * service stops asking it to go on; it then counts one abort and returns an error result.
 */
#include "tests/support/stalled_download.h"

#include <chrono>
#include <thread>

#include "files/http_download.h"
#include "files/path_utilities.h"
#include "platform/http_client.h"

namespace testsupport {

StalledDownload::StalledDownload()
{
    platform::SetHttpTestTransfer([this](const platform::HttpRequest&, const platform::HttpCallbacks& callbacks) {
        while (callbacks.keepGoing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Atomic because the fake runs on the download's worker while the test reads the count.
        ++aborted_;
        platform::HttpResult result;
        result.error = "aborted";
        return result;
    });
}

StalledDownload::~StalledDownload()
{
    // Cancel comes first because the fake holds this object and loops until the download is
    // cancelled.
    CancelHttpDownload();
    platform::SetHttpTestTransfer({});
}

bool StalledDownload::Start()
{
    const std::string savedFolder = GetExeFolderUtf8();
    // Pointing the exe folder at folder_ puts the request's temporary file there; the old folder
    // is set back before Start returns.
    SetExeFolder(folder_.Str());
    const bool started = StartHttpDownload("http://127.0.0.1:9/stalled.bin", "", false, 0, 0, false, "", false);
    SetExeFolder(savedFolder);
    return started && ActiveDownload.busy;
}

} // namespace testsupport
