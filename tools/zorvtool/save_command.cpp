// zorvtool save write GAME --slot N|--name P [--time T] [OP...]: loads the
// game as `zorvtool vars` does, runs the ops, and saves the running game
// the way the save command does (slot N, or the file P of a script).
// --time T fixes the clock at T seconds after 1970 for the seeds.
//
// zorvtool save roundtrip GAME IN OUT: reads IN into the save cache as a
// script's read does, then writes that entry to OUT behind IN's header
// bytes, so a faithful reader and writer give back IN's bytes.
//
// zorvtool save get|set: single variables of a save, read and written as
// the read- and write-save-data commands do (see RunSaveGet, RunSaveSet).
//
// Also the `save` kind of `zorvtool dump`: header, title, version and the
// blocks by member names; a file the game could not read (a checksum that
// fails included) exits 1.
#include <algorithm>
#include <array>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/basic_game_data.h"
#include "data/save/save_slot.h"
#include "data/variable_store.h"
#include "picture/save_slot_world.h"
#include "tools/zorvtool/picture_dump.h"
#include "files/data_file.h"
#include "platform/clock.h"
#include "platform/file_replace.h"
#include "picture/save_slot_world.h"
#include "platform/log.h"
#include "tools/zorvtool/command.h"
#include "tools/zorvtool/dump_kinds.h"
#include "tools/zorvtool/vars_ops.h"
#include "tools/zorvtool/world_dump.h"

namespace zorvtool {
namespace {

namespace fs = std::filesystem;

// The file options of the subcommands: --slot N or --name P (one of them),
// and --time T where `time` is given. `at` ends at the first other word.
bool ParseFileOptions(const std::vector<std::string>& args, size_t& at, int32_t& slot, std::string& base,
                      int32_t* time, const char* usage)
{
    bool named = false, slotted = false;
    for (at = 2; at + 1 < args.size() && args[at].rfind("--", 0) == 0; at += 2) {
        const std::string& flag = args[at];
        const std::string& value = args[at + 1];
        if (flag == "--slot" && ParseInt32(value, slot) && slot != 0) {
            slotted = true;
        } else if (flag == "--name") {
            base = value;
            named = true;
        } else if (time && flag == "--time" && ParseInt32(value, *time) && *time >= 0) {
        } else {
            std::fprintf(stderr, "zorvtool save: bad option '%s %s'\n", flag.c_str(), value.c_str());
            return false;
        }
    }
    if (named == slotted) {
        std::fprintf(stderr, "%s", usage);
        return false;
    }
    if (slotted) base = "Save/SaveData";
    return true;
}

int RunSaveWrite(const std::vector<std::string>& args)
{
    const char* usage = "usage: zorvtool save write GAME --slot N|--name P [--time T] [OP...]\n";
    if (args.size() < 2) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    int32_t slot = 0;
    std::string base;
    int32_t time = -1;
    size_t at = 2;
    if (!ParseFileOptions(args, at, slot, base, &time, usage)) return 2;
    std::vector<VarsOp> ops;
    if (!ParseVarsOps(args, at, "save", ops)) return 2;
    if (!LoadGameForVars(args[1], "save")) return 1;
    platform::ClearLog();
    RunVarsOps(ops);
    std::optional<platform::FakeClock> clock;
    if (time >= 0) {
        clock.emplace();
        clock->SetLocalDateTime(platform::BreakDownUnixSeconds(time, true));
    }
    const bool written = WriteSaveFile(slot, true, base);
    PrintReports();
    std::printf("%s\n", written ? "saved" : "not saved");
    std::fflush(stdout);
    return written ? 0 : 1;
}

int RunSaveRoundtrip(const std::vector<std::string>& args)
{
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: zorvtool save roundtrip GAME IN OUT\n");
        return 2;
    }
    // Entering the game changes the working folder: the files are named
    // from where the tool was called.
    const std::string in = fs::absolute(args[2]).lexically_normal().string();
    const std::string out = fs::absolute(args[3]).lexically_normal().string();
    if (!LoadGameForVars(args[1], "save")) return 1;
    platform::ClearLog();
    std::optional<std::vector<uint8_t>> bytes = ReadWholeDataFile(in);
    if (!bytes || bytes->size() < SAVE_HEADER_BYTES) {
        std::fprintf(stderr, "zorvtool save: cannot read %s\n", args[2].c_str());
        return 1;
    }
    std::array<uint8_t, SAVE_HEADER_BYTES> header{};
    std::copy(bytes->begin(), bytes->begin() + SAVE_HEADER_BYTES, header.begin());
    const bool read = SaveManager.ReadSaveImage(in, std::move(*bytes), false, false);
    PrintReports();
    if (!read) {
        std::fprintf(stderr, "zorvtool save: %s is not a readable save of this game\n", args[2].c_str());
        return 1;
    }
    const std::optional<std::vector<uint8_t>> image = BuildSaveImage(SaveManager.Entry(in), header);
    if (!image ||
        !platform::ReplaceFileContents(out, std::string_view(reinterpret_cast<const char*>(image->data()), image->size()))) {
        std::fprintf(stderr, "zorvtool save: cannot write %s\n", args[3].c_str());
        return 1;
    }
    return 0;
}

// zorvtool save get GAME --slot N|--name P REF...: one line "REF=value" per
// reference, read as a script's read-save-data command reads it.
int RunSaveGet(const std::vector<std::string>& args)
{
    const char* usage = "usage: zorvtool save get GAME --slot N|--name P REF...\n";
    int32_t slot = 0;
    std::string base;
    size_t at = 2;
    if (args.size() < 2 || !ParseFileOptions(args, at, slot, base, nullptr, usage)) return 2;
    std::vector<int32_t> references;
    for (; at < args.size(); ++at) {
        int32_t reference = 0;
        if (!ParseInt32(args[at], reference)) {
            std::fprintf(stderr, "zorvtool save: bad reference '%s'\n", args[at].c_str());
            return 2;
        }
        references.push_back(reference);
    }
    if (!LoadGameForVars(args[1], "save")) return 1;
    platform::ClearLog();
    for (int32_t reference : references) {
        if (Variables.IsNumberReference(reference))
            std::printf("%d=%d\n", reference, ReadSaveNumber(slot, reference, base));
        else
            std::printf("%d=%s\n", reference, ReadSaveString(slot, reference, base).c_str());
    }
    PrintReports();
    std::fflush(stdout);
    return 0;
}

// zorvtool save set GAME --slot N|--name P REF=V...: writes each value into
// the save as a script's write-save-data command does (a number reference
// takes V as a number, any other as a text).
int RunSaveSet(const std::vector<std::string>& args)
{
    const char* usage = "usage: zorvtool save set GAME --slot N|--name P REF=V...\n";
    int32_t slot = 0;
    std::string base;
    size_t at = 2;
    if (args.size() < 2 || !ParseFileOptions(args, at, slot, base, nullptr, usage)) return 2;
    std::vector<std::pair<int32_t, std::string>> writes;
    for (; at < args.size(); ++at) {
        const size_t equals = args[at].find('=');
        int32_t reference = 0;
        if (equals == std::string::npos || !ParseInt32(args[at].substr(0, equals), reference)) {
            std::fprintf(stderr, "zorvtool save: bad assignment '%s'\n", args[at].c_str());
            return 2;
        }
        writes.emplace_back(reference, args[at].substr(equals + 1));
    }
    if (!LoadGameForVars(args[1], "save")) return 1;
    platform::ClearLog();
    for (const auto& [reference, value] : writes) {
        int32_t number = 0;
        if (!Variables.IsNumberReference(reference)) {
            WriteSaveString(slot, reference, value, base);
        } else if (ParseInt32(value, number)) {
            WriteSaveNumber(slot, reference, number, base);
        } else {
            std::fprintf(stderr, "zorvtool save: %d takes a number, not '%s'\n", reference, value.c_str());
            return 2;
        }
    }
    PrintReports();
    return 0;
}

int RunSave(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "write") return RunSaveWrite(args);
    if (!args.empty() && args[0] == "roundtrip") return RunSaveRoundtrip(args);
    if (!args.empty() && args[0] == "get") return RunSaveGet(args);
    if (!args.empty() && args[0] == "set") return RunSaveSet(args);
    std::fprintf(stderr, "usage: zorvtool save write|roundtrip|get|set ...\n");
    return 2;
}

// The game a save belongs to: --game, else the nearest folder above the
// file that holds a game's data.
std::optional<std::string> GameOfSave(const std::string& path)
{
    if (!DumpGameFolder().empty()) return DumpGameFolder();
    fs::path dir = fs::path(path).parent_path();
    for (int depth = 0; depth < 6 && !dir.empty(); ++depth, dir = dir.parent_path()) {
        std::error_code error;
        if (fs::is_regular_file(dir / "Data" / "BasicData" / "Game.dat", error)) return dir.string();
        if (dir == dir.root_path()) break;
    }
    return std::nullopt;
}

bool DumpSave(const std::string& path, std::vector<uint8_t> bytes, JsonWriter& j)
{
    const std::optional<std::string> game = GameOfSave(path);
    if (!game) {
        std::fprintf(stderr, "no game above %s; name it with --game\n", path.c_str());
        return false;
    }
    if (!LoadGameForVars(*game, "dump")) return false;
    SaveSlot slot;
    SaveImageFacts facts;
    const SaveReadOutcome outcome = ParseSaveImage(std::move(bytes), slot, false, facts);
    if (outcome != SaveReadOutcome::Good) {
        const char* why = outcome == SaveReadOutcome::OtherGame ? "it belongs to another game or a newer program"
                          : outcome == SaveReadOutcome::Silent  ? "it ends early"
                                                                : "it is damaged";
        std::fprintf(stderr, "not a readable save of this game: %s\n", why);
        return false;
    }
    // The game ends on such a file; the dump reports it and renames nothing.
    if (!facts.checksumGood) {
        std::fprintf(stderr, "not a readable save: its checksum does not match its body\n");
        return false;
    }
    j.BeginObject();
    j.Key("Header"), j.IntArray(std::vector<int>(facts.header.begin(), facts.header.end()));
    j.Key("Seeds"), j.IntArray(std::vector<int>{facts.header[0], facts.header[3], facts.header[9]});
    j.Key("Checksum"), j.Int(facts.header[2]);
    j.Key("ChecksumGood"), j.Int(facts.checksumGood ? 1 : 0);
    j.Key("Utf8"), j.Int(facts.utf8 ? 1 : 0);
    j.Key("Title"), j.Text(facts.title);
    j.Key("Version"), j.Int(facts.version);
    if (const SaveSlotWorld* world = FindSlotWorld(slot)) {
        j.Key("Map"), DumpMapJson(world->map, j);
        j.Key("SystemState"), DumpSystemStateJson(world->systemState, j);
        j.Key("Hero"), DumpHeroJson(world->hero, j);
    }
    j.Key("Variables");
    j.BeginObject();
    const VariableStore& v = slot.variables;
    j.Key("seed"), j.Int(slot.seed);
    j.Key("mapSelfVariables");
    j.BeginArray();
    for (const auto& map : v.mapSelfVariables) {
        j.BeginArray();
        for (const auto& event : map) j.IntArray(event);
        j.EndArray();
    }
    j.EndArray();
    j.Key("numberSets");
    j.BeginArray();
    for (const auto& set : v.numberSets) j.IntArray(set);
    j.EndArray();
    j.Key("stringVariables"), j.TextArray(v.stringVariables);
    j.Key("commonSelfNumbers");
    j.BeginArray();
    for (const auto& row : v.commonSelfNumbers) j.IntArray(row);
    j.EndArray();
    j.Key("commonSelfStrings");
    j.BeginArray();
    for (const auto& row : v.commonSelfStrings) j.TextArray(row);
    j.EndArray();
    j.EndObject();
    j.Key("Database");
    j.BeginObject();
    j.Key("typeData");
    j.BeginArray();
    for (const DatabaseTypeData& type : slot.database.typeData) {
        j.BeginObject();
        j.Key("dataNameMode"), j.Int(type.dataNameMode);
        j.Key("itemCodes"), j.IntArray(type.itemCodes);
        j.Key("rows");
        j.BeginArray();
        for (const DatabaseRow& row : type.rows) {
            j.BeginObject();
            j.Key("numbers"), j.IntArray(row.numbers);
            j.Key("strings"), j.TextArray(row.strings);
            j.EndObject();
        }
        j.EndArray();
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    j.Key("Pictures");
    if (const SaveSlotWorld* world = FindSlotWorld(slot)) WriteSavedPictures(j, world->pictures);
    else WriteSavedPictures(j, PictureList());
    // Only what the file holds: without replay data a slot's record is the
    // one it was made with.
    const ReplayRecord none{ReplayRecord::Empty{}};
    const ReplayRecord& replay = slot.replayRead ? slot.replay : none;
    j.Key("Replay");
    j.BeginObject();
    j.Key("Codes"), j.IntArray(replay.Codes);
    j.Key("Values"), j.IntArray(replay.Values);
    j.EndObject();
    j.EndObject();
    PrintReports();
    return true;
}

CommandRegistrar reg{"save",
                     "save write GAME --slot N|--name P [--time T] [OP...] | save roundtrip GAME IN OUT | "
                     "save get GAME --slot N|--name P REF... | save set GAME --slot N|--name P REF=V...",
                     RunSave};
DumpKindRegistrar saves{{"save", [](const std::string& n) { return Extension(n) == ".sav"; },
                         [](const std::vector<uint8_t>&) { return false; }, DumpSave}};

} // namespace
} // namespace zorvtool
