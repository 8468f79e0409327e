#include "data/save/save_blocks.h"
#include "data/save/save_slot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>
#include "core/error_message.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/broken_data_file.h"
#include "files/data_file.h"
#include "files/data_file_scramble.h"
#include "files/encoding.h"
#include "files/file_rename.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "platform/clock.h"
#include "platform/file_replace.h"

namespace {

constexpr int32_t HEADER_BYTES = 20;
// Bytes after the closing marker that a reader tolerates.
constexpr int32_t TRAILING_TOLERANCE = 200;
constexpr int32_t MAX_INT16_COUNT = 32'767;

void (*captureRunningGame)(SaveSlot&) = nullptr;

const char* const DAMAGED = "セーブデータが破損しています、.brokenファイルに置き換えました";
const char* const UNWRITABLE = "エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください";

const std::string& RunningTitle()
{
    static const std::string none;
    return BasicGameData.StringSettings.empty() ? none : BasicGameData.GameTitle();
}

// The body from the opening marker to the replay flag; false when a count
// does not fit its field or a block fails.
bool SerialiseBody(SaveBuffer& buffer, const SaveSlot& slot, const std::string& title)
{
    buffer.Position = HEADER_BYTES;
    buffer.WriteInt8(SAVE_MARKER);
    buffer.WriteString(title, 2);
    buffer.Version = SAVE_VERSION;
    buffer.WriteInt16(SAVE_VERSION);
    for (const SaveBlock& block : SaveBlocks())
        if (!block.write(buffer, slot)) return false;
    buffer.WriteInt8(SAVE_MARKER);
    return true;
}

// The slot's address in the cache: the resolved path inside the game
// folder, so every spelling of one file shares the entry.
std::optional<std::string> ResolveSavePath(const std::string& name)
{
    return ResolveInGameFolder(name);
}

std::string RenamedOrSame(const std::string& path, std::string_view suffix)
{
    auto renamed = files::RenameAsidePreservingOlder(path, suffix);
    return renamed ? *renamed : path + std::string(suffix);
}

} // namespace

LoadHooks& GetLoadHooks()
{
    static LoadHooks hooks;
    return hooks;
}

void SetCaptureRunningGame(void (*capture)(SaveSlot& slot)) { captureRunningGame = capture; }

SaveSlot::SaveSlot()
{
    // A fresh database sets the global format version; a slot must not.
    const int32_t formatVersion = DatabaseFormatVersion;
    database = Database();
    DatabaseFormatVersion = formatVersion;
    LinkOwnSystemState();
}

void SaveSlot::LinkOwnSystemState()
{
    if (auto find = GetLoadHooks().slotSystemState) variables.systemState = find(*this);
}

bool SaveSlot::ApplySaveSlot(SaveBuffer& buffer, bool apply)
{
    const LoadHooks& hooks = GetLoadHooks();
    if (apply) {
        if (hooks.resetRunningGame) hooks.resetRunningGame();
        // The reset read the game's data again: the loaded variables take
        // the sizes the game has now.
        variables = VariableStore();
    }
    for (const SaveBlock& block : SaveBlocks())
        if (!block.read(buffer, *this, apply)) {
            buffer.Overrun = 1;
            break;
        }
    // What was read before any damage becomes the running game: the reset
    // has happened, and a half-read state beats a half-reset one.
    if (apply && hooks.installSlot) hooks.installSlot(*this);
    LinkOwnSystemState();
    return true;
}

std::string SaveFileName(int32_t slot, const std::string& base)
{
    if (slot == 0) return base;
    char number[16];
    std::snprintf(number, sizeof number, "%.2i", static_cast<int>(slot));
    return base + number + ".sav";
}

void SaveDataManager::Clear()
{
    cache.clear();
    upToDate.clear();
    missing.clear();
}

std::optional<std::vector<uint8_t>> BuildSaveImage(const SaveSlot& slot,
                                                   const std::array<uint8_t, SAVE_HEADER_BYTES>& header)
{
    const std::string& title = RunningTitle();
    if (title.size() >= MAX_INT16_COUNT) return std::nullopt;
    SaveBuffer buffer;
    buffer.BeginMeasure();
    if (!SerialiseBody(buffer, slot, title)) return std::nullopt;
    const int32_t measured = buffer.Position;
    buffer.BeginWrite(100);
    if (!SerialiseBody(buffer, slot, title) || buffer.Position != measured) return std::nullopt;
    std::vector<uint8_t> image(buffer.Data.begin(), buffer.Data.begin() + measured);
    std::copy(header.begin(), header.end(), image.begin());
    const uint8_t seeds[3] = {header[0], header[3], header[9]};
    uint8_t checksum = 0;
    ScrambleDataFile(image, HEADER_BYTES, measured, 3, seeds, -3, &checksum);
    image[2] = checksum;
    image[8] = 0;
    image[6] = 'U';
    return image;
}

bool WriteSaveFile(int32_t slot, bool capture, std::string base)
{
    if (ReplayPlaying) return true;
    if (slot == 0 && !IsSafeRelativePath(base)) {
        if (TestPlay)
            ShowErrorMessage(GetSystemMessage("[セーブ処理] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。"),
                             GetSystemMessage("ゲームフォルダ外部にはファイル出力できません。"), FormatProcessingPoint());
        return false;
    }
    const std::string name = SaveFileName(slot, base);
    // An empty name (slot 0 with no name from the script) names no file.
    if (name.empty() || name.front() == '/') return false;
    // Folders first, so the file's own name resolves; an outward path
    // stops the walk and is refused by the resolution.
    MakeDirectoriesForPath(name, GetExeFolderUtf8());
    std::optional<std::string> resolved = SavePathToWrite(slot, base);
    if (!resolved) return false;
    const std::string path = *resolved;

    SaveSlot& entry = SaveManager.Entry(path);
    if (capture && captureRunningGame) captureRunningGame(entry);
    entry.LinkOwnSystemState();
    // The entry now holds what the file does not: a failure drops it with
    // its marks, so the next read goes to the disk.
    const auto fail = [&path] {
        SaveManager.cache.erase(path);
        SaveManager.upToDate.erase(path);
        SaveManager.missing.erase(path);
        return false;
    };

    CRuntimeRandom random(static_cast<uint32_t>(platform::GetUnixSeconds()));
    uint8_t seeds[3] = {};
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (auto& seed : seeds) seed = static_cast<uint8_t>(random.Next() >> 4);
        if (seeds[0] || seeds[1] || seeds[2]) break;
    }
    std::array<uint8_t, SAVE_HEADER_BYTES> header{};
    for (auto& byte : header) byte = static_cast<uint8_t>(random.Next() >> 8);
    header[0] = seeds[0];
    header[3] = seeds[1];
    header[9] = seeds[2];
    const std::optional<std::vector<uint8_t>> image = BuildSaveImage(entry, header);
    if (!image) return fail();

    const auto showNoSpace = [] {
        ShowErrorMessage(GetSystemMessage("セーブ処理エラー：ハードディスク容量が足りませんでした"),
                         GetSystemMessage("不要なデータを削除して、ファイル容量を増やしてください"), "");
    };
    // The margin of 200 bytes is the one stored games have always been
    // written under; a file system that cannot tell lets the write decide.
    const std::optional<uint64_t> free = platform::FreeBytesBeside(path);
    if (free && static_cast<int64_t>(*free) < static_cast<int64_t>(image->size()) - TRAILING_TOLERANCE) {
        showNoSpace();
        RemoveStaleSaveTemporaries();
        return fail();
    }
    errno = 0;
    if (!platform::ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(image->data()), image->size()))) {
        const int error = errno;
        if (error == ENOSPC || error == EDQUOT)
            showNoSpace();
        else
            ShowErrorMessage(GetSystemMessage(UNWRITABLE), path, "");
        RemoveStaleSaveTemporaries();
        return fail();
    }
    entry.saveDataFlag = 1;
    SaveManager.upToDate[path] = true;
    SaveManager.missing[path] = false;
    if (auto remember = GetLoadHooks().setLastSaveSlot) remember(slot);
    return true;
}

void RemoveStaleSaveTemporaries()
{
    if (const std::optional<std::string> folder = ResolveInGameFolder(SAVE_FOLDER))
        platform::RemoveStaleTemporaries(*folder);
}

bool SaveDataManager::CheckHeader(SaveBuffer& buffer, std::string& storedTitle)
{
    std::string title;
    if (!buffer.ReadString(2, title)) return false;
    if (!buffer.Utf8) title = CodePageToUtf8KeepEscapes(std::move(title), std::string(GameLocaleName()));
    storedTitle = title;
    int16_t version = 0;
    if (!buffer.ReadInt16(version)) return false;
    buffer.Version = version;
    return title == RunningTitle() && version <= SAVE_VERSION;
}

namespace {

// Parses the whole body into `slot`: markers, header, blocks, trailing
// rule. Nothing global changes unless apply.
SaveReadOutcome ParseBody(SaveBuffer& buffer, SaveSlot& slot, bool apply, SaveImageFacts& facts)
{
    buffer.Position = HEADER_BYTES;
    uint8_t marker = 0;
    if (!buffer.ReadInt8(marker)) return SaveReadOutcome::Silent;
    if (marker != SAVE_MARKER) return SaveReadOutcome::BadMarker;
    if (!SaveDataManager::CheckHeader(buffer, facts.title)) {
        facts.version = buffer.Version;
        return buffer.Overrun ? SaveReadOutcome::Silent : SaveReadOutcome::OtherGame;
    }
    facts.version = buffer.Version;
    slot.ApplySaveSlot(buffer, apply);
    if (buffer.Overrun || buffer.Size - buffer.Position > TRAILING_TOLERANCE) return SaveReadOutcome::Damaged;
    if (!buffer.ReadInt8(marker)) return SaveReadOutcome::Silent;
    if (marker != SAVE_MARKER) return SaveReadOutcome::BadMarker;
    return SaveReadOutcome::Good;
}

} // namespace

SaveReadOutcome ParseSaveImage(std::vector<uint8_t> bytes, SaveSlot& slot, bool apply, SaveImageFacts& facts)
{
    if (bytes.size() <= static_cast<size_t>(HEADER_BYTES)) return SaveReadOutcome::Silent;
    SaveBuffer buffer;
    buffer.LoadForRead(std::move(bytes));
    std::span<uint8_t> image(buffer.Data.data(), buffer.Data.size());
    std::copy(image.begin(), image.begin() + HEADER_BYTES, facts.header.begin());
    const uint8_t seeds[3] = {image[0], image[3], image[9]};
    ScrambleDataFile(image, HEADER_BYTES, buffer.Size, 3, seeds, 0, nullptr);
    buffer.Utf8 = image[6] == 'U' ? 1 : 0;
    facts.utf8 = buffer.Utf8 != 0;
    const SaveReadOutcome outcome = ParseBody(buffer, slot, apply, facts);
    if (outcome == SaveReadOutcome::Good && (seeds[0] || seeds[1] || seeds[2])) {
        // The sum covers the body up to the closing marker: the tolerated
        // trailing bytes stay outside it.
        uint8_t sum = image[2];
        facts.checksumGood = ScrambleDataFile(image, HEADER_BYTES, buffer.Position, 0, nullptr, 3, &sum);
    }
    return outcome;
}

std::optional<std::string> SaveFilePath(int32_t slot, const std::string& base)
{
    // No file is named for a slot below 0.
    if (slot < 0) return std::nullopt;
    const std::string name = SaveFileName(slot, base);
    if (name.empty() || name.front() == '/') return std::nullopt;
    return ResolveSavePath(name);
}

std::optional<std::string> SavePathToWrite(int32_t slot, const std::string& base)
{
    const std::string name = SaveFileName(slot, base);
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::optional<std::string> path = ResolveSavePath(name);
    if (!path) ShowErrorMessage(GetSystemMessage(UNWRITABLE), GetExeFolderUtf8() + name, "");
    return path;
}

bool SaveDataManager::ReadSaveFile(int32_t slot, bool apply, bool replay, std::string base)
{
    const bool cacheRead = !apply && !replay;
    std::optional<std::string> resolved = SaveFilePath(slot, base);
    if (!resolved) return false;
    const std::string path = *resolved;
    if (cacheRead) {
        if (upToDate[path]) return true;
        if (missing[path]) return false;
    }
    currentFile = path;
    std::optional<std::vector<uint8_t>> bytes = ReadWholeDataFile(path);
    if (!bytes) {
        missing[path] = true;
        upToDate.erase(path);
        return false;
    }
    missing[path] = false;
    return ReadSaveImage(path, std::move(*bytes), apply, replay, slot);
}

bool SaveDataManager::ReadSaveImage(const std::string& path, std::vector<uint8_t> bytes, bool apply, bool replay,
                                    int32_t slot)
{
    currentFile = path;
    // Parse into a fresh slot; the cache entry changes only after every
    // check has passed. A load parses without apply first: the running
    // game changes only at the end of the frame, from the checked image.
    std::vector<uint8_t> image;
    if (apply) image = bytes;
    SaveSlot fresh;
    SaveImageFacts facts;
    const SaveReadOutcome outcome = ParseSaveImage(std::move(bytes), fresh, false, facts);
    if (outcome != SaveReadOutcome::Good || !facts.checksumGood) {
        // A failed read drops the entry and its mark: the next read opens
        // the file again.
        cache.erase(path);
        upToDate.erase(path);
    }
    switch (outcome) {
    case SaveReadOutcome::Silent: return false;
    case SaveReadOutcome::BadMarker: ShowErrorMessage(GetSystemMessage(DAMAGED), "", ""); return false;
    case SaveReadOutcome::Damaged: {
        const std::string renamed = RenamedOrSame(path, ".broken");
        ShowErrorMessage(GetSystemMessage(DAMAGED), renamed, "");
        return false;
    }
    case SaveReadOutcome::OtherGame: {
        const std::string renamed = RenamedOrSame(path, ".anotherGame");
        const std::string deleteLine = FormatSystemMessage("ファイル 「%s」 を削除して下さい", renamed);
        if (facts.title != RunningTitle())
            ShowErrorMessage(GetSystemMessage("【セーブエラー】"),
                             FormatSystemMessage("異なるゲーム「%s」のセーブデータをロードしようとしました。セーブファイル名を変更します",
                                                 facts.title),
                             deleteLine);
        else
            ShowErrorMessage(GetSystemMessage("【セーブエラー】"),
                             "新しい実行ファイルで生成されたセーブデータをロードしようとしました。\n読み込めないためセーブファイル名を変更します。",
                             deleteLine);
        return false;
    }
    case SaveReadOutcome::Good: break;
    }
    if (!facts.checksumGood) ReportBrokenDataFile(path);

    fresh.saveDataFlag = 1;
    // A file without replay data leaves the entry's record as it was made.
    if (!fresh.replayRead) {
        if (const auto found = cache.find(path); found != cache.end()) fresh.replay = found->second.replay;
    }
    if (replay) {
        ReplayPlaying = true;
        ReplayEnded = false;
        Replay = fresh.replay;
    }
    if (apply) {
        if (fresh.database.typeData.empty()) {
            ShowErrorMessage(
                GetSystemMessage("可変DB情報が保存されていないセーブデータを読み込みました、ロード処理中断"),
                FormatProcessingPoint(), "");
            return false;
        }
        pendingLoad = PendingLoad{slot, path, std::move(image)};
        return true;
    }
    cache[path] = std::move(fresh);
    upToDate[path] = true;
    return true;
}

bool SaveDataManager::ApplyPendingLoad()
{
    if (!pendingLoad) return false;
    PendingLoad load = std::move(*pendingLoad);
    pendingLoad.reset();
    SaveSlot slot;
    SaveImageFacts facts;
    const SaveReadOutcome outcome = ParseSaveImage(std::move(load.image), slot, true, facts);
    // The image passed every check when the command read it; a second
    // parse of the same bytes fails only when a block reader now depends
    // on something else that changed (a map file), and says so.
    if (outcome != SaveReadOutcome::Good) {
        ShowErrorMessage(GetSystemMessage(DAMAGED), load.path, "");
        return false;
    }
    if (auto remember = GetLoadHooks().setLastSaveSlot) remember(load.slot);
    Clear();
    return true;
}
