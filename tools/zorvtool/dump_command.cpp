// zorvtool dump FILE: prints a game data file as JSON keyed by the record
// members, after the reader's own post-processing. Kinds register in
// DumpKinds(); this file holds Game.dat, maps, CommonEvent.dat, ".common"
// and TileSetData.dat.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "data/basic_game_data.h"
#include "data/common_event.h"
#include "data/data_read_buffer.h"
#include "data/map_data.h"
#include "data/tile_set.h"
#include "files/data_file.h"
#include "files/encoding.h"
#include "messages/system_message.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "tools/zorvtool/command.h"
#include "tools/zorvtool/dump_kinds.h"
#include "tools/zorvtool/world_dump.h"

namespace zorvtool {
namespace {

// True when the buffer is longer than 10 bytes and has the marker letters at offsets 1, 4, 5 and 7
// and the kind letter at offset 8. The length test also guarantees that offset 10 exists, which
// the game-dat and tileset magic tests read straight after calling this.
bool HasShortMarker(const std::vector<uint8_t>& b, char kind)
{
    return b.size() > 10 && b[1] == 'Z' && b[4] == 'O' && b[5] == 'R' && b[7] == 'V' && b[8] == static_cast<uint8_t>(kind);
}

// Reads the first four bytes as a little-endian signed value, so bytes 01 02 00 00 give 0x0201 =
// 513; files shorter than four bytes give 0. The top byte is widened to uint32_t before the shift
// by 24 so that a byte of 0x80 or more does not shift into the sign bit of an int.
int32_t FirstInt32(const std::vector<uint8_t>& b)
{
    if (b.size() < 4) return 0;
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// Map event pages and common events both use this helper, so their commands print with the same
// keys. DumpRouteJson is handed the same writer and writes each route into the open array.
void WriteCommands(JsonWriter& j, const std::vector<EventCommand>& commands)
{
    j.BeginArray();
    for (const auto& c : commands) {
        j.BeginObject();
        // Each Key is followed, through the comma operator, by exactly one value call. A key sets
        // a flag that the next value consumes instead of writing a comma, so a key with no value,
        // or with two values, would break the output.
        j.Key("Numbers"), j.IntArray(c.Numbers);
        j.Key("Indent"), j.Int(c.Indent);
        j.Key("Strings"), j.TextArray(c.Strings);
        j.Key("Routes");
        j.BeginArray();
        for (const auto& r : c.Routes) DumpRouteJson(r, j);
        j.EndArray();
        j.EndObject();
    }
    j.EndArray();
}

// The three condition arrays are copied into vector<int> so that IntArray, which takes only a
// std::vector, can print them.
void WritePage(JsonWriter& j, const EventPage& p)
{
    j.BeginObject();
    j.Key("TileGraphic"), j.Int(p.TileGraphic);
    j.Key("GraphicFile"), j.Text(p.GraphicFile);
    j.Key("Direction"), j.Int(p.Direction);
    j.Key("Pattern"), j.Int(p.Pattern);
    j.Key("Opacity"), j.Int(p.Opacity);
    j.Key("BlendMode"), j.Int(p.BlendMode);
    j.Key("Trigger"), j.Int(p.Trigger);
    j.Key("ConditionFlags"), j.IntArray(std::vector<int>(p.ConditionFlags.begin(), p.ConditionFlags.end()));
    j.Key("ConditionLeft"), j.IntArray(std::vector<int>(p.ConditionLeft.begin(), p.ConditionLeft.end()));
    j.Key("ConditionRight"), j.IntArray(std::vector<int>(p.ConditionRight.begin(), p.ConditionRight.end()));
    j.Key("Route"), DumpRouteJson(p.Route, j);
    j.Key("CommandCount"), j.Int(p.CommandCount);
    j.Key("Commands"), WriteCommands(j, p.Commands);
    j.Key("GraphicOptions"), j.IntArray(p.GraphicOptions);
    j.EndObject();
}

// The map reader gets the bare file name and the full path separately. When the load fails,
// nothing is written, and RunDump then prints no JSON at all. Layers print as one array per layer,
// each holding its layer[x] entries in order, so the output is indexed as Layers[layer][x][...].
bool DumpMap(const std::string& path, std::vector<uint8_t> bytes, JsonWriter& j)
{
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    MapData map;
    if (!map.LoadFromImage(in, std::filesystem::path(path).filename().string(), path)) return false;
    j.BeginObject();
    j.Key("Header");
    j.BeginObject();
    j.Key("Name"), j.Text(map.Header.Name);
    j.Key("TilesetNumber"), j.Int(map.Header.TilesetNumber);
    j.Key("Width"), j.Int(map.Header.Width);
    j.Key("Height"), j.Int(map.Header.Height);
    j.Key("EventCount"), j.Int(map.Header.EventCount);
    j.EndObject();
    j.Key("Layers");
    j.BeginArray();
    for (const auto& layer : map.Layers) {
        j.BeginArray();
        for (size_t x = 0; x < layer.size(); ++x) {
            auto column = layer[x];
            j.IntArray(std::vector<int32_t>(column.begin(), column.end()));
        }
        j.EndArray();
    }
    j.EndArray();
    j.Key("Events");
    j.BeginArray();
    // PageCount here, and CommandCount on each page, print beside the Pages and Commands arrays
    // that were read, so each count can be compared with the length of its array.
    for (const auto& e : map.Events) {
        j.BeginObject();
        j.Key("Id"), j.Int(e.Id);
        j.Key("Name"), j.Text(e.Name);
        j.Key("X"), j.Int(e.X);
        j.Key("Y"), j.Int(e.Y);
        j.Key("PageCount"), j.Int(e.PageCount);
        j.Key("ExtraBytes"), j.IntArray(e.ExtraBytes);
        j.Key("Pages");
        j.BeginArray();
        for (const auto& p : e.Pages) WritePage(j, p);
        j.EndArray();
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    return true;
}

void WriteCommonEvent(JsonWriter& j, const CommonEventData& e)
{
    j.BeginObject();
    j.Key("Id"), j.Int(e.Id);
    j.Key("Name"), j.Text(e.Name);
    j.Key("Trigger"), j.Int(e.Trigger);
    j.Key("ConditionVariable"), j.Int(e.ConditionVariable);
    j.Key("ConditionValue"), j.Int(e.ConditionValue);
    j.Key("HeaderByte1"), j.Int(e.HeaderByte1);
    j.Key("HeaderByte2"), j.Int(e.HeaderByte2);
    j.Key("Commands"), WriteCommands(j, e.Commands);
    j.Key("NoteBytes"), j.IntArray(e.NoteBytes);
    j.Key("NoteText"), j.Text(e.NoteText);
    j.Key("TextList"), j.TextArray(e.TextList);
    j.Key("ByteList"), j.IntArray(e.ByteList);
    j.Key("TextLists");
    j.BeginArray();
    for (const auto& list : e.TextLists) j.TextArray(list);
    j.EndArray();
    j.Key("ValueLists");
    j.BeginArray();
    for (const auto& list : e.ValueLists) j.IntArray(list);
    j.EndArray();
    j.Key("ValueList"), j.IntArray(e.ValueList);
    j.Key("Section3Value"), j.Int(e.Section3Value);
    j.Key("TextTable"), j.TextArray(e.TextTable);
    j.Key("Section4Text"), j.Text(e.Section4Text);
    j.Key("ReturnVariable"), j.Int(e.ReturnVariable);
    j.Key("Section5Text"), j.Text(e.Section5Text);
    j.EndObject();
}

void WriteCommonEventList(JsonWriter& j, const CommonEventListType& list)
{
    j.BeginArray();
    for (const auto& e : list) WriteCommonEvent(j, e);
    j.EndArray();
}

// CommonEvent.dat succeeds only when the loader returns exactly 1. The .common import below
// instead accepts any result that is not negative.
bool DumpCommonEvents(const std::string& path, std::vector<uint8_t> bytes, JsonWriter& j)
{
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    CommonEventListType list;
    if (LoadCommonEventsFromImage(in, list, path) != 1) return false;
    WriteCommonEventList(j, list);
    return true;
}

bool DumpCommonFile(const std::string&, std::vector<uint8_t> bytes, JsonWriter& j)
{
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    CommonEventListType list;
    list.clear();
    if (ImportCommonEventsFromImage(in, list, 0) < 0) {
        std::fprintf(stderr, "not a readable .common file\n");
        return false;
    }
    WriteCommonEventList(j, list);
    return true;
}

// Only a return of exactly 1 from the loader counts as success. TilesetFormat is a global rather
// than a field of the list, and it prints as it stands after the load.
bool DumpTileSets(const std::string& path, std::vector<uint8_t> bytes, JsonWriter& j)
{
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    TileSetListType list;
    if (list.LoadFromImage(in, path) != 1) {
        std::fprintf(stderr, "not a readable tileset file\n");
        return false;
    }
    j.BeginObject();
    j.Key("TilesetFormat"), j.Int(TilesetFormat);
    j.Key("TileSetList");
    j.BeginArray();
    for (const auto& t : list) {
        j.BeginObject();
        j.Key("Name"), j.Text(t.Name);
        j.Key("Files"), j.TextArray(std::vector<std::string>(t.Files.begin(), t.Files.end()));
        j.Key("Tags"), j.IntArray(t.Tags);
        j.Key("TileFlags"), j.IntArray(t.TileFlags);
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    return true;
}

// Loads into the program-wide BasicGameData rather than a local, so every accessor below reads
// that one object. The path argument is unused because the bytes are already in memory.
bool DumpGameDat(const std::string&, std::vector<uint8_t> bytes, JsonWriter& j)
{
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    BasicGameDataType& d = BasicGameData;
    if (d.LoadFromImage(in, false) != 1) return false;
    j.BeginObject();
    j.Key("ByteSettings"), j.IntArray(d.ByteSettings);
    j.Key("StringSettings"), j.TextArray(d.StringSettings);
    j.Key("Int16Settings"), j.IntArray(d.Int16Settings);
    j.Key("GameDataUtf8"), j.Int(d.GameDataUtf8);
    // For this kind RunDump runs no Game.dat search, so these two globals print as --language or
    // the load left them.
    j.Key("GameLanguage"), j.Int(GameLanguage);
    j.Key("MessageLanguage"), j.Int(MessageLanguage);
    // Each accessor yields an int8_t, so these values print signed, from -128 to 127, in the order
    // of the table. The counts of 10 switches and 7 speeds below are fixed here and are not read
    // from the file.
    const std::pair<const char*, int8_t> bytesNamed[] = {
        {"TileSizeSetting", d.TileSizeSetting()},   {"CharacterDirections", d.CharacterDirections()},
        {"MoveDirections", d.MoveDirections()},     {"MidiMode", d.MidiMode()},
        {"FrameRate", d.FrameRate()},               {"CharacterExtraGraphic", d.CharacterExtraGraphic()},
        {"MidiDevice", d.MidiDevice()},             {"CharacterPatterns", d.CharacterPatterns()},
        {"MoveUnit", d.MoveUnit()},                 {"TallCollision", d.TallCollision()},
        {"TextLetterSpacing", d.TextLetterSpacing()}, {"TextLineSpacing", d.TextLineSpacing()},
        {"TextLineSpacing2", d.TextLineSpacing2()}, {"FontRenderMode", d.FontRenderMode()},
        {"LanguageSetting", d.LanguageSetting()},   {"FullscreenScaling", d.FullscreenScaling()},
        {"RunInBackground", d.RunInBackground()},   {"MessageLanguageSetting", d.MessageLanguageSetting()},
        {"ScreenSizeMode", d.ScreenSizeMode()},     {"WalkCycleMode", d.WalkCycleMode()},
    };
    for (const auto& [name, value] : bytesNamed) j.Key(name), j.Int(value);
    std::vector<int> switches, hero, other;
    for (int i = 0; i < 10; ++i) switches.push_back(d.EnableSwitch(i));
    for (int k = 0; k < 7; ++k) hero.push_back(d.HeroMoveSpeed(k)), other.push_back(d.CharacterMoveSpeed(k));
    j.Key("EnableSwitches"), j.IntArray(switches);
    j.Key("HeroMoveSpeeds"), j.IntArray(hero);
    j.Key("CharacterMoveSpeeds"), j.IntArray(other);
    j.Key("DataVersion"), j.Int(d.DataVersion());
    j.Key("ScreenWidth"), j.Int(d.ScreenWidth());
    j.Key("ScreenHeight"), j.Int(d.ScreenHeight());
    j.Key("EditorVersion"), j.Int(d.EditorVersion());
    j.Key("GameTitle"), j.Text(d.GameTitle());
    j.Key("ScatteredText"), j.Text(d.ScatteredText());
    j.Key("FontFaceNames"), j.TextArray({d.FontFaceName(0), d.FontFaceName(1), d.FontFaceName(2), d.FontFaceName(3)});
    j.Key("HeroGraphic"), j.Text(d.HeroGraphic());
    j.Key("TitlePlus"), j.Text(d.TitlePlus());
    j.EndObject();
    return true;
}

// RunDump tries the kinds in DumpKinds() order and takes the first match. Name matchers receive
// the lower-cased name, so GAME.DAT matches too. Game-dat and tileset share the 'M' marker and
// split on byte 10: a value from 0xCF to 0xD2 means tileset and anything else means game-dat, so a
// file with that marker matches exactly one of the two.
DumpKindRegistrar gameDat{{"game-dat", [](const std::string& n) { return n == "game.dat"; },
                           [](const std::vector<uint8_t>& b) { return HasShortMarker(b, 'M') && !(b[10] >= 0xCF && b[10] <= 0xD2); },
                           DumpGameDat}};
DumpKindRegistrar commonEvents{{"common-events", [](const std::string& n) { return n == "commonevent.dat"; },
                                [](const std::vector<uint8_t>& b) { return HasShortMarker(b, 'C'); },
                                DumpCommonEvents}};
// The name is matched by what follows its last dot, so "a.b.COMMON" matches but "a.common.bak"
// does not. By magic, the first four bytes read as little-endian must equal one of the two file
// constants.
DumpKindRegistrar commonFile{{"common", [](const std::string& n) { return Extension(n) == ".common"; },
                              [](const std::vector<uint8_t>& b) {
                                  int32_t magic = FirstInt32(b);
                                  return magic == COMMON_EVENT_FILE_CP || magic == COMMON_EVENT_FILE_UTF8;
                              },
                              DumpCommonFile}};
DumpKindRegistrar tileSets{{"tileset", [](const std::string& n) { return n == "tilesetdata.dat"; },
                            [](const std::vector<uint8_t>& b) { return HasShortMarker(b, 'M') && b[10] >= 0xCF && b[10] <= 0xD2; },
                            DumpTileSets}};
// Maps need more than 24 bytes, with bytes 10 to 14 equal to the five letters. std::equal compares
// only those five bytes, not the literal's terminating zero.
DumpKindRegistrar maps{{"map", [](const std::string& n) { return Extension(n) == ".mps"; },
                        [](const std::vector<uint8_t>& b) {
                            return b.size() > 24 && std::equal(b.begin() + 10, b.begin() + 15, "ZORVM");
                        },
                        DumpMap}};

// Each byte is cast to unsigned char before tolower, because passing a negative char value is
// undefined.
std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Code-page texts convert with the language of the game the file belongs
// to: the nearest Game.dat above the file.
void UseLanguageOfGameAbove(const std::filesystem::path& file)
{
    // The path is made absolute so parent_path can climb even from a relative argument. The search
    // covers the file's own folder and up to three folders above it.
    auto dir = std::filesystem::absolute(file).parent_path();
    for (int depth = 0; depth < 4 && !dir.empty(); ++depth, dir = dir.parent_path()) {
        // Each folder tries the three places in this order. The first regular file found is loaded
        // and ends the whole search, whatever Load returns.
        for (const char* candidate : {"Game.dat", "BasicData/Game.dat", "Data/BasicData/Game.dat"}) {
            auto path = dir / candidate;
            std::error_code ec;
            // The equivalent test skips the dumped file itself, for example Game.dat dumped
            // through --kind as another kind. Both calls take an error_code, so a filesystem error
            // yields false rather than an exception.
            if (std::filesystem::is_regular_file(path, ec) && !std::filesystem::equivalent(path, file, ec)) {
                BasicGameDataType game;
                game.Load(path.string(), false);
                return;
            }
        }
        // The parent of the root is the root itself, so without this break the loop would test the
        // same top folder again.
        if (dir == dir.root_path()) break;
    }
}

// Exit codes are 2 for bad usage or no matching kind, 1 when the file cannot be read or the reader
// fails, and 0 after the JSON is printed on stdout.
int RunDump(const std::vector<std::string>& args)
{
    std::string path, kindName;
    int language = -1;
    // An option placed last with no value falls through and is taken as the path. A second path
    // clears the first and ends the loop, so two files give the usage text. Numbers go through
    // atoi, so non-numeric text gives 0.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--kind" && i + 1 < args.size()) kindName = args[++i];
        else if (args[i] == "--language" && i + 1 < args.size()) language = std::atoi(args[++i].c_str());
        else if (args[i] == "--game" && i + 1 < args.size()) DumpGameFolder() = args[++i];
        else if (args[i] == "--save-version" && i + 1 < args.size()) DumpSaveVersion() = std::atoi(args[++i].c_str());
        else if (path.empty()) path = args[i];
        else path.clear(), i = args.size();
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: zorvtool dump [--kind KIND] [--language N] [--game GAME] [--save-version N] FILE\n");
        return 2;
    }
    // Readers report through message boxes and the error display; a tool
    // prints them on stderr instead.
    platform::SetHeadless(true);
    platform::SetLogEcho(true);
    // The file layer takes a relative path from the game folder, which for
    // a tool is its own; the user means the current folder.
    std::error_code error;
    const std::string shownPath = path;
    // If absolute fails, the read is skipped and bytes stays empty. shownPath keeps the user's
    // spelling for the error message.
    path = std::filesystem::absolute(path, error).lexically_normal().string();
    auto bytes = error ? std::nullopt : ReadWholeDataFile(path);
    if (!bytes) {
        std::fprintf(stderr, "cannot read %s\n", shownPath.c_str());
        return 1;
    }
    const DumpKind* kind = nullptr;
    std::string lowerName = Lower(std::filesystem::path(path).filename().string());
    for (const auto& k : DumpKinds()) {
        // With --kind, only an exact kind name counts and matching by file name or by magic is
        // skipped. An unknown --kind therefore goes straight to the error below.
        if (!kindName.empty() ? k.name == kindName : k.matchesName(lowerName)) {
            kind = &k;
            break;
        }
    }
    // Magic bytes are used only when no --kind was given and no file name matched.
    if (!kind && kindName.empty())
        for (const auto& k : DumpKinds())
            if (k.matchesMagic(*bytes)) {
                kind = &k;
                break;
            }
    if (!kind) {
        std::string names;
        for (const auto& k : DumpKinds()) names += " " + k.name;
        std::fprintf(stderr, "unknown file kind; use --kind with one of:%s\n", names.c_str());
        return 2;
    }
    // An explicit --language replaces the search. Otherwise every kind except game-dat and save
    // searches upward for a Game.dat.
    if (language >= 0) GameLanguage = language;
    else if (kind->name != "game-dat" && kind->name != "save") UseLanguageOfGameAbove(path);
    JsonWriter json;
    // The JSON goes to stdout only after the dump succeeds, so a failed reader leaves nothing
    // partial there.
    if (!kind->dump(path, std::move(*bytes), json)) return 1;
    std::printf("%s\n", json.Result().c_str());
    return 0;
}

CommandRegistrar reg{"dump", "dump [--kind KIND] [--language N] [--game GAME] [--save-version N] FILE", RunDump};

} // namespace
} // namespace zorvtool
