/*
 * Builds the two files of a database from a DatabaseSpec, with both taking the types in the same
 * order. The ".dat" holds each type's layout marker, item codes and row values, and the ".project"
 * holds its type, item and data names, note and optional per-item settings. WriteDatabaseFiles
 * writes the pair with one set of options. MakeType and ItemCodesFor fill a type from a kind
 * string and its rows, and DemoSystemDatabase uses them to assemble a fixed 24-type system
 * database whose positions carry meaning.
 */
#include "tools/gamekit/database_files.h"

#include "tools/gamekit/data_files.h"
#include "tools/gamekit/scramble.h"

namespace gamekit {

std::vector<int32_t> ItemCodesFor(const std::string& kinds)
{
    std::vector<int32_t> codes;
    int32_t number = 1000, text = 2000;
    // Codes count up separately per kind, and any letter other than 'n' counts as text, so "ntn"
    // gives 1000, 2000, 1001.
    for (char k : kinds) codes.push_back(k == 'n' ? number++ : text++);
    return codes;
}

std::vector<uint8_t> WriteDatabaseDat(const DatabaseSpec& db, const DatabaseFileOptions& options)
{
    ByteWriter out(options.utf8, options.codePage);
    PutShortHeader(out, options, 'M');
    out.U8(options.version);
    out.I32(static_cast<int64_t>(db.types.size()));
    for (const auto& type : db.types) {
        // Layout -2 or lower stores the layout and the data-name mode, -1 stores only -1, and 0 or
        // more stores no marker before the item count.
        if (type.layout <= -2) out.I32(type.layout).I32(type.dataNameMode);
        else if (type.layout == -1) out.I32(-1);
        out.I32(static_cast<int64_t>(type.itemCodes.size()));
        for (int32_t code : type.itemCodes) out.I32(code);
        // A claimed count may differ from the rows that follow, and every row below is written
        // regardless.
        out.I32(type.claimedRowCount >= 0 ? type.claimedRowCount : static_cast<int64_t>(type.rows.size()));
        for (const auto& row : type.rows) {
            // Rows carry no count of their own, so each row's numbers and then its strings are
            // written back to back in vector order.
            for (int32_t v : row.numbers) out.I32(v);
            for (const auto& s : row.strings) out.Str(s);
        }
    }
    out.U8(options.closingVersion);
    // SealDataFile runs last, on the finished buffer including the closing version byte.
    SealDataFile(out.bytes, 10, 2, options.seeds, options.plainMarker);
    return out.bytes;
}

std::vector<uint8_t> WriteDatabaseProject(const DatabaseSpec& db, const DatabaseFileOptions& options)
{
    ByteWriter out(options.utf8, options.codePage);
    out.I32(static_cast<int64_t>(db.types.size()));
    for (const auto& type : db.types) {
        out.Str(type.name);
        out.I32(static_cast<int64_t>(type.itemNames.size()));
        for (const auto& s : type.itemNames) out.Str(s);
        out.I32(static_cast<int64_t>(type.dataNames.size()));
        for (const auto& s : type.dataNames) out.Str(s);
        out.Str(type.note);
        // Without item settings a type ends after its note, and the five blocks below are absent
        // for every type.
        if (!options.itemSettings) continue;
        // Four blocks repeat the item count n with fixed filler per item: a zero byte, an empty
        // string, 1 with "choice", and 2, 0, 1. The fifth block uses the defaults' own count,
        // which need not equal n.
        const size_t n = type.itemNames.size();
        out.I32(static_cast<int64_t>(n));
        for (size_t i = 0; i < n; ++i) out.U8(0);
        out.I32(static_cast<int64_t>(n));
        for (size_t i = 0; i < n; ++i) out.Str("");
        out.I32(static_cast<int64_t>(n));
        for (size_t i = 0; i < n; ++i) out.I32(1).Str("choice");
        out.I32(static_cast<int64_t>(n));
        for (size_t i = 0; i < n; ++i) out.I32(2).I32(0).I32(1);
        out.I32(static_cast<int64_t>(type.itemDefaults.size()));
        for (int32_t v : type.itemDefaults) out.I32(v);
    }
    return out.bytes;
}

void WriteDatabaseFiles(const std::filesystem::path& folder, const std::string& baseName, const DatabaseSpec& db,
                        const DatabaseFileOptions& options)
{
    WriteFileBytes(folder / (baseName + ".dat"), WriteDatabaseDat(db, options));
    WriteFileBytes(folder / (baseName + ".project"), WriteDatabaseProject(db, options));
}

namespace {

DatabaseTypeSpec MakeType(const std::string& name, const std::string& kinds, const std::vector<std::string>& itemNames,
                          const std::vector<DatabaseRowSpec>& rows)
{
    DatabaseTypeSpec type;
    type.name = name;
    type.itemCodes = ItemCodesFor(kinds);
    type.itemNames = itemNames;
    type.itemDefaults.assign(itemNames.size(), 0);
    type.rows = rows;
    // Each data name is the type name plus the row index, so two rows of "BGM" give "BGM0" and
    // "BGM1". Each item name gets one default, starting at 0.
    for (size_t d = 0; d < rows.size(); ++d) type.dataNames.push_back(name + std::to_string(d));
    return type;
}

} // namespace

const std::vector<DemoColour>& DemoTextColours()
{
    // Built on the first call and kept for the process, with fourteen rows of one colour each.
    static const std::vector<DemoColour> colours = {
        {255, 255, 255}, {0, 0, 0},       {255, 80, 80},   {80, 140, 255},  {80, 220, 100},
        {255, 220, 60},  {160, 160, 160}, {80, 220, 220},  {220, 90, 220},  {255, 150, 40},
        {230, 230, 230}, {90, 90, 90},    {255, 250, 190}, {255, 200, 120},
    };
    return colours;
}

DatabaseSpec DemoSystemDatabase()
{
    DatabaseSpec db;
    // Map settings: file, music, loop, panorama; map 0 is the demo map.
    db.types.push_back(MakeType("Map Settings", "tnnnnttt",
                                {"Map File", "BGM", "BGS", "Loop", "Panorama", "BGM File", "BGS File", "Panorama Text"},
                                {{{-1, -1, 0, -1}, {DEMO_MAP_FILE, "", "", ""}}}));
    // The sound lists: file name, volume, tempo, loop start.
    for (const char* name : {"BGM", "BGS", "SE"})
        db.types.push_back(MakeType(name, "tnnn", {"File", "Volume", "Tempo", "Loop"}, {{{100, 100, 0}, {""}}}));
    // Types 0-3 are already in place, so t equals the index each pushed type receives. The
    // branches fill 7, 9, 10, 11 and 12.
    for (int t = 4; t < 14; ++t) {
        if (t == 12) {
            std::vector<DatabaseRowSpec> rows;
            for (const DemoColour& c : DemoTextColours()) rows.push_back({{c.red, c.green, c.blue}, {}});
            db.types.push_back(MakeType("Text Colours", "nnn", {"Red", "Green", "Blue"}, rows));
            continue;
        }
        if (t == 10) {
            // Window images: the message's input-wait cursor (a column of
            // cells), the choice frame (3 x 3 cells) and the choice cursor
            // (3 x 3 cells per animation frame).
            db.types.push_back(MakeType("Window Images", "tn", {"File", "Cells"},
                                        {{{DEMO_MESSAGE_CURSOR_FRAMES}, {DEMO_MESSAGE_CURSOR_FILE}},
                                         {{1}, {DEMO_CHOICE_FRAME_FILE}},
                                         {{DEMO_CHOICE_CURSOR_FRAMES}, {DEMO_CHOICE_CURSOR_FILE}}}));
            continue;
        }
        if (t == 7) {
            // The start position: map, tile x, tile y.
            db.types.push_back(MakeType("Start", "nnn", {"Map", "X", "Y"},
                                        {{{0, DEMO_START_X, DEMO_START_Y}, {}}}));
            continue;
        }
        if (t == 11) {
            db.types.push_back(MakeType("Transitions", "t", {"Rule Image"}, {{{}, {DEMO_RULE_FILE}}}));
            continue;
        }
        if (t == 9) {
            // Shadow graphics by the characters' shadow number: none drawn.
            db.types.push_back(MakeType("Shadows", "t", {"File"}, {{{}, {""}}}));
            continue;
        }
        // Indexes 4, 5, 6, 8 and 13 each get a placeholder type with one number item and a single
        // row of 0.
        db.types.push_back(MakeType("System " + std::to_string(t), "n", {"Value"}, {{{0}, {}}}));
    }
    // The sizes of the variable sets.
    for (int t = 14; t < 24; ++t)
        db.types.push_back(MakeType("Variable Names " + std::to_string(t - 14), "t", {"Name"},
                                    std::vector<DatabaseRowSpec>(100, DatabaseRowSpec{{}, {""}})));
    // There are twenty-four types in all: map settings, three sound lists, ten from the loop, and
    // ten variable-name types of 100 empty rows each.
    return db;
}

} // namespace gamekit
