#pragma once
// Writers of the database file pair (".dat" rows and item codes, ".project"
// names and defaults), built from the format tables.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/gamekit/byte_writer.h"

namespace gamekit {

struct DatabaseRowSpec {
    std::vector<int32_t> numbers;
    std::vector<std::string> strings;
};

struct DatabaseTypeSpec {
    std::string name;
    // Per item: 1000 + k number slot k, 2000 + k text slot k.
    std::vector<int32_t> itemCodes;
    std::vector<std::string> itemNames;
    // Written as they stand (their count is the stored default count).
    std::vector<int32_t> itemDefaults;
    std::vector<std::string> dataNames;
    std::vector<DatabaseRowSpec> rows;
    // When not negative, the row count written in place of the rows' own
    // (a type without items stores no bytes per row).
    int64_t claimedRowCount = -1;
    int32_t dataNameMode = 0;
    // The layout marker: -2 (mode and count follow), -1 (count follows) or
    // any value >= 0 (no marker: the item count itself is written).
    int32_t layout = -2;
    std::string note;
};

struct DatabaseSpec {
    std::vector<DatabaseTypeSpec> types;
};

struct DatabaseFileOptions : DataFileOptions {
    int version = 0xC1;
    int closingVersion = 0xC1;
    // The ".project" carries the per-item settings part (not for 0xC0).
    bool itemSettings = true;
};

// Items in order: 'n' number, 't' text -> codes numbered per kind.
std::vector<int32_t> ItemCodesFor(const std::string& kinds);

std::vector<uint8_t> WriteDatabaseDat(const DatabaseSpec& db, const DatabaseFileOptions& options = {});
std::vector<uint8_t> WriteDatabaseProject(const DatabaseSpec& db, const DatabaseFileOptions& options = {});
// Writes folder / base + ".dat" and ".project".
void WriteDatabaseFiles(const std::filesystem::path& folder, const std::string& baseName, const DatabaseSpec& db,
                        const DatabaseFileOptions& options = {});

// The demo's one map (map 0) and the hero's start tile on it.
inline constexpr const char* DEMO_MAP_FILE = "MapData/Demo.mps";
// The window images of system database type 10 (below the data folder) and
// their animation cells; WriteDemoWindowImages writes them.
inline constexpr const char* DEMO_MESSAGE_CURSOR_FILE = "SystemFile/demo_message_cursor.png";
inline constexpr const char* DEMO_CHOICE_FRAME_FILE = "SystemFile/demo_choice_frame.png";
inline constexpr const char* DEMO_CHOICE_CURSOR_FILE = "SystemFile/demo_choice_cursor.png";
constexpr int32_t DEMO_MESSAGE_CURSOR_FRAMES = 2;
constexpr int32_t DEMO_CHOICE_CURSOR_FRAMES = 2;
// The rule images of type 11 (below the data folder): row 0 wipes from
// left to right (WriteDemoRuleImages writes it at the screen's size).
inline constexpr const char* DEMO_RULE_FILE = "SystemFile/demo_rule.png";
constexpr int32_t DEMO_START_X = 4;
constexpr int32_t DEMO_START_Y = 3;

// The text colours of type 12 (red, green, blue): rows 0-9 for colour
// markers, 10-12 the text input's, 13 the ruby readings'.
struct DemoColour {
    int32_t red, green, blue;
};
const std::vector<DemoColour>& DemoTextColours();

// A system database shaped as the runtime reads it: 0 map settings (map 0
// the demo map), 1-3 the sound lists, 7 the start position, 12 the text
// colours, 11 the transitions' rule images, 14-23 the variable-set sizes;
// 24 types in all.
DatabaseSpec DemoSystemDatabase();

} // namespace gamekit
