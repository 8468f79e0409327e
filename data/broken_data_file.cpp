#include "data/broken_data_file.h"

#include "core/error_message.h"
#include "files/archive_aware_file.h"
#include "files/file_rename.h"
#include "messages/system_message.h"
#include "platform/dialog.h"
#include "platform/process.h"

#include <utility>

namespace {

std::function<bool()>& ScreenQuery()
{
    static std::function<bool()> query;
    return query;
}

std::function<void()>& BeforeExit()
{
    static std::function<void()> action;
    return action;
}

} // namespace

void ReportBrokenDataFile(const std::string& fileName)
{
    // Only the disk file the bytes came from is renamed: bytes read from an
    // archive leave a disk file of the same name alone, and a read-only
    // folder leaves everything as it is. The report claims a rename only
    // when one happened.
    bool renamed = false;
    if (auto disk = DiskFileBehindDataPath(fileName))
        renamed = files::RenameAsidePreservingOlder(*disk, ".broken").has_value();
    std::string text = FormatSystemMessage(
        renamed ? "ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。"
                : "ファイル %s が改竄されたか、破損している可能性があります。\nロードを中止します。",
        fileName);
    ShowErrorMessage(text, "", "");
    // The on-screen report shows nothing before the game runs, so the
    // player would otherwise see the program end without a word.
    auto& query = ScreenQuery();
    bool onScreen = query ? query() : GameScreenShowsReports();
    if (!onScreen) platform::ShowMessageBox(text, "Error!");
    if (auto& action = BeforeExit()) action();
    platform::ExitProcess(1);
}

void SetGameScreenReportsErrors(std::function<bool()> query) { ScreenQuery() = std::move(query); }

void SetBeforeBrokenFileExit(std::function<void()> action) { BeforeExit() = std::move(action); }
