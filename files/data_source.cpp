// Placeholder: see the header.
#include "files/data_source.h"

#include <filesystem>

#include "core/startup.h"
#include "files/net_download_merge.h"
#include "messages/system_message.h"
#include "platform/dialog.h"

bool LocateGameData()
{
    MergeNetDownloadFolder(DataFolderPath);
    std::error_code ec;
    if (std::filesystem::is_directory(ExeFolder + DataFolderName, ec)) return true;
    std::string text = FormatSystemMessage(
        "以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s", ExeFolder + DataFolderName);
    platform::ShowMessageBox(text, "Error!");
    return false;
}

void PreloadGameArchives() { PreloadedArchives.clear(); }
void ReleasePreloadedArchives() { PreloadedArchives.clear(); }
