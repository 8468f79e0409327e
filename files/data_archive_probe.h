#pragma once
// Where the game data come from: one archive of the whole data folder, a
// data folder holding archives of some of its sub-folders, or a plain
// data folder; and the optional key file that supplies the archive key
// string and may choose another archive extension.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Results of ProbeDataArchive.
inline constexpr int PROBE_DATA_FOLDER = 0;    // no such file, but a folder without the extension
inline constexpr int PROBE_NOTHING = -1;       // neither file nor folder
inline constexpr int PROBE_NOT_ARCHIVE = -2;   // not "DX" (or shorter than a header)
inline constexpr int PROBE_UNKNOWN_KIND = -3;  // version 8, another kind
inline constexpr int PROBE_OTHER_VERSION = 9;  // an archive of another version
inline constexpr int PROBE_KIND_0 = 10;
inline constexpr int PROBE_KIND_300 = 11;

// Classifies the file at `path` (UTF-8, inside the game folder) by its
// archive header alone.
int ProbeDataArchive(std::string_view path);

// The eight extensions a key file may choose, with their dots.
inline constexpr std::array<std::string_view, 8> KEY_FILE_EXTENSIONS = {
    ".zorv", ".data", ".pak", ".bin", ".assets", ".content", ".res", ".resource"};
inline constexpr std::array<std::string_view, 5> KEY_FILE_NAMES = {"Game", "List", "Data2", "GameFile",
                                                                   "BasicData2"};
inline constexpr uint8_t KEY_FILE_MARKER = 0x5A;
inline constexpr int MAX_KEY_FILE_KEY_LENGTH = 127;

// The key file's contents: extension index, seed, key length n, a 4n-byte
// region scrambled like the data files' first pass (key byte i at 4i + 1,
// filler elsewhere), then the marker. Nothing when any of it is wrong.
struct KeyFileContents {
    int extensionIndex = 0;
    std::string key;
};
std::optional<KeyFileContents> ParseKeyFile(std::span<const uint8_t> bytes);

// The key file of `folder` (absolute, ending in '/'), the first of the
// candidate names that exists (letter case ignored); nothing when none.
std::optional<std::string> FindKeyFile(const std::string& folder);

// Reads the key file of the game folder (where = -1) or of its data folder
// `dataFolderName` ("Data/"; where = 0). With a valid file, `extension` becomes the one it names and
// its key is returned; otherwise the key is empty and `extension` stays.
// `keyFilePath` receives the key file read, when there is one.
std::string GetArchiveKeyString(int where, const std::string& dataFolderName, std::string& extension,
                                std::string* keyFilePath = nullptr);
