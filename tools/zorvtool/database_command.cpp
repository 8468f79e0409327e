// zorvtool dump X.dat / X.project: a database pair as JSON keyed by the
// record members. zorvtool csv: a type's rows to or from a CSV file inside
// a game folder, the way scripts move them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/startup.h"
#include "data/database.h"
#include "files/path_utilities.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "platform/process.h"
#include "tools/zorvtool/command.h"
#include "tools/zorvtool/dump_kinds.h"

namespace zorvtool {
namespace {

void WriteType(JsonWriter& j, const DatabaseTypeData& data)
{
    // Writes {itemCodes, rows: [{numbers, strings}], dataNameMode}; each comma expression writes a
    // key and then its value.
    j.BeginObject();
    j.Key("itemCodes"), j.IntArray(data.itemCodes);
    j.Key("rows");
    j.BeginArray();
    for (const auto& row : data.rows) {
        j.BeginObject();
        j.Key("numbers"), j.IntArray(row.numbers);
        j.Key("strings"), j.TextArray(row.strings);
        j.EndObject();
    }
    j.EndArray();
    j.Key("dataNameMode"), j.Int(data.dataNameMode);
    j.EndObject();
}

void WriteDef(JsonWriter& j, const DatabaseTypeDef& def)
{
    j.BeginObject();
    j.Key("name"), j.Text(def.name);
    j.Key("dataNames"), j.TextArray(def.dataNames);
    j.Key("itemNames"), j.TextArray(def.itemNames);
    j.Key("itemDefaults"), j.IntArray(def.itemDefaults);
    j.EndObject();
}

// All types, or only type `only` when it is not negative.
void WriteDatabase(JsonWriter& j, const Database& db, int32_t only)
{
    j.BeginObject();
    j.Key("typeData");
    j.BeginArray();
    // typeData and typeDefs are written as separate arrays. With `only` set, each holds at most
    // one entry, and none when the index is out of range.
    for (size_t t = 0; t < db.typeData.size(); ++t)
        if (only < 0 || static_cast<int32_t>(t) == only) WriteType(j, db.typeData[t]);
    j.EndArray();
    j.Key("typeDefs");
    j.BeginArray();
    for (size_t t = 0; t < db.typeDefs.size(); ++t)
        if (only < 0 || static_cast<int32_t>(t) == only) WriteDef(j, db.typeDefs[t]);
    j.EndArray();
    j.EndObject();
}

bool DumpDatabase(const std::string& path, std::vector<uint8_t>, JsonWriter& json)
{
    // The extension is stripped, so naming either X.dat or X.project loads the same pair. The base
    // name, without folder or extension, goes to LoadFiles as its third argument.
    const std::string base = path.substr(0, path.size() - Extension(path).size());
    Database db;
    if (!db.LoadFiles(base + ".dat", base + ".project", std::filesystem::path(base).filename().string())) return false;
    WriteDatabase(json, db, -1);
    return true;
}

// Selected by name only: any .project, and any .dat except game.dat, commonevent.dat and
// tilesetdata.dat. The content test always answers no.
DumpKindRegistrar databases{{"database",
                             [](const std::string& n) {
                                 if (Extension(n) == ".project") return true;
                                 return Extension(n) == ".dat" && n != "game.dat" && n != "commonevent.dat" &&
                                        n != "tilesetdata.dat";
                             },
                             [](const std::vector<uint8_t>&) { return false; }, DumpDatabase}};

int RunCsv(const std::vector<std::string>& args)
{
    if (args.size() != 7 || (args[0] != "export" && args[0] != "import")) {
        std::fprintf(stderr, "usage: zorvtool csv export|import GAMEDIR user|changeable|system TYPE FIRST COUNT FILE\n");
        return 2;
    }
    const std::string& which = args[2];
    const char* base = which == "user"         ? "BasicData/DataBase"
                       : which == "changeable" ? "BasicData/CDataBase"
                       : which == "system"     ? "BasicData/SysDataBase"
                                               : nullptr;
    if (!base) {
        std::fprintf(stderr, "unknown database %s (user, changeable or system)\n", which.c_str());
        return 2;
    }
    // atoi reads text without leading digits as 0.
    const int32_t t = std::atoi(args[3].c_str()), first = std::atoi(args[4].c_str());
    int32_t n = std::atoi(args[5].c_str());
    const std::string& file = args[6];
    platform::SetHeadless(true);
    platform::SetLogEcho(true);
    std::string folder = std::filesystem::absolute(args[1]).lexically_normal().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    SetExeFolder(folder);
    // The database loads through a path relative to the game folder, so the folder must be entered
    // first.
    if (!platform::SetCurrentDirectory(folder)) {
        std::fprintf(stderr, "cannot enter %s\n", folder.c_str());
        return 1;
    }
    Database db;
    db.kind = which == "user" ? DATABASE_KIND_USER : which == "system" ? DATABASE_KIND_SYSTEM : DATABASE_KIND_CHANGEABLE;
    if (!db.Load(base)) return 1;
    if (args[0] == "export") {
        const int32_t rows = std::max(db.GetDataCount(t), 0);
        // Export clips COUNT to the rows that remain: with 10 rows, FIRST 8 and COUNT 5, two rows
        // are exported.
        if (first + n > rows) n = rows - first;
        return db.ExportText(file, t, first, n) ? 0 : 1;
    }
    const int32_t rows = std::max(db.GetDataCount(t), 0);
    // An import that ends inside the rows goes straight in.
    if (first + n < rows) {
        db.ImportText(file, t, first, n, true);
    } else {
        // Otherwise a first pass with false learns how many rows k the file gives. If first + k
        // reaches the end, the count grows to first + k before the real import: 10 rows, FIRST 8
        // and k = 5 make 13.
        const int32_t k = db.ImportText(file, t, first, n, false);
        if (first + k >= rows) db.SetDataCount(t, first + k);
        db.ImportText(file, t, first, n, true);
    }
    JsonWriter json;
    // Prints only the imported type, as JSON, after the import.
    WriteDatabase(json, db, t);
    std::printf("%s\n", json.Result().c_str());
    return 0;
}

CommandRegistrar reg{"csv", "csv export|import GAMEDIR user|changeable|system TYPE FIRST COUNT FILE", RunCsv};

} // namespace
} // namespace zorvtool
