#include "files/data_file_scramble.h"

#include "core/error_message.h"
#include "runtime/run_game.h"
#include "files/archive_aware_file.h"
#include "files/file_rename.h"
#include "messages/system_message.h"
#include "picture/display_state.h"
#include "platform/dialog.h"
#include "platform/process.h"

#include <algorithm>

namespace {

std::function<bool()>& ScreenQuery()
{
    static std::function<bool()> query;
    return query;
}

std::function<void(int)>& ExitHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// Every second pass touches every second byte, the third every fifth one.
constexpr int32_t PASS_STEPS[3] = {1, 2, 5};

} // namespace

uint8_t DataFileChecksum(std::span<const uint8_t> buffer, int32_t start, int32_t end)
{
    int64_t size = static_cast<int64_t>(buffer.size());
    int64_t from = std::clamp<int64_t>(start, 0, size), to = std::clamp<int64_t>(end, 0, size);
    uint32_t sum = 0;
    for (int64_t i = from; i < to; ++i) sum += buffer[static_cast<size_t>(i)];
    return static_cast<uint8_t>(sum);
}

void ScrambleDataFile(std::span<uint8_t> buffer, int32_t start, int32_t end, int32_t seedCount,
                      const uint8_t* seeds, int32_t mode, uint8_t* checksum, std::string fileName)
{
    int32_t passes = std::min(seedCount, 3);
    if (passes > 0 && seeds == nullptr) passes = 0;
    if (seedCount > 0 && seeds != nullptr) {
        bool allZero = true;
        for (int32_t i = 0; i < passes; ++i) allZero = allZero && seeds[i] == 0;
        if (allZero) return;
    }
    int64_t size = static_cast<int64_t>(buffer.size());
    int64_t from = std::clamp<int64_t>(start, 0, size), to = std::clamp<int64_t>(end, 0, size);
    if (mode < 0 && checksum) *checksum = DataFileChecksum(buffer, start, end);
    CRuntimeRandom random;
    for (int32_t pass = 0; pass < passes; ++pass) {
        random.Seed(seeds[pass]);
        for (int64_t i = from; i < to; i += PASS_STEPS[pass])
            buffer[static_cast<size_t>(i)] ^= static_cast<uint8_t>(random.Next() >> 12);
    }
    if (mode > 0 && checksum) {
        if (DataFileChecksum(buffer, start, end) == *checksum) return;
        ReportBrokenDataFile(fileName);
    }
}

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
    bool onScreen = query ? query() : Display.SceneState >= 1 && !Display.RestartPending;
    if (!onScreen) platform::ShowMessageBox(text, "Error!");
    ClearPendingStartMark();
    if (auto& hook = ExitHook()) hook(1);
    platform::ExitProcess(1);
}

void SetGameScreenReportsErrors(std::function<bool()> query) { ScreenQuery() = std::move(query); }

void SetDataFileExitHook(std::function<void(int)> hook) { ExitHook() = std::move(hook); }
