#include "tools/gamekit/demo_game.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <vector>

#include "core/startup.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/png_writer.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/event_pages.h"
#include "tools/gamekit/map_fixture.h"
#include "tools/gamekit/map_images.h"
#include "tools/gamekit/midi_files.h"
#include "tools/gamekit/ffmpeg_movies.h"
#include "tools/gamekit/movie_files.h"
#include "tools/gamekit/test_game.h"

namespace gamekit {
namespace {

CommonEventData MakeCommonEvent(int id, const std::string& name, uint8_t trigger)
{
    CommonEventData e;
    e.Id = id;
    e.Name = name;
    e.Trigger = trigger;
    EventCommand end;
    end.Numbers = {0};
    e.Commands = {end};
    return e;
}

constexpr int TUNE_RATE = 44100;
constexpr int TUNE_BEAT_FRAMES = TUNE_RATE / 4;  // 240 beats a minute

// A plucked note: a sine with its octave, decaying over the beat.
void AddNote(std::vector<float>& frames, int64_t at, int64_t length, double hz, double level)
{
    for (int64_t i = 0; i < length && at + i < static_cast<int64_t>(frames.size()) / 2; ++i) {
        const double t = static_cast<double>(i) / TUNE_RATE;
        const double v = level * std::exp(-4.0 * t) *
                         (std::sin(2 * 3.14159265358979 * hz * t) + 0.3 * std::sin(4 * 3.14159265358979 * hz * t));
        frames[static_cast<size_t>((at + i) * 2)] += static_cast<float>(v);
        frames[static_cast<size_t>((at + i) * 2 + 1)] += static_cast<float>(v * 0.8);
    }
}

// The demo's music: a one-bar intro, then a four-bar phrase that the loop
// tags repeat for ever. Encoded once per process: many tests write demos.
const std::vector<uint8_t>& DemoTuneOgg()
{
    static const std::vector<uint8_t> ogg = [] {
        // Semitones above A3 (220 Hz); -1 rests.
        const std::vector<int> intro = {0, 4, 7, 12};
        const std::vector<int> phrase = {12, 7, 4, 7, 9, 5, 0, 5, 7, 4, 0, 4, 2, 7, 11, -1};
        const int64_t beats = static_cast<int64_t>(intro.size() + phrase.size());
        std::vector<float> frames(static_cast<size_t>(beats * TUNE_BEAT_FRAMES * 2), 0.0f);
        int64_t beat = 0;
        for (const auto* part : {&intro, &phrase}) {
            for (int note : *part) {
                if (note >= 0) AddNote(frames, beat * TUNE_BEAT_FRAMES, TUNE_BEAT_FRAMES, 220.0 * std::pow(2.0, note / 12.0), 0.25);
                ++beat;
            }
        }
        OggLoopTags loop;
        loop.loopStart = static_cast<int64_t>(intro.size()) * TUNE_BEAT_FRAMES;
        loop.loopLength = static_cast<int64_t>(phrase.size()) * TUNE_BEAT_FRAMES;
        return WriteOggVorbis(frames, TUNE_RATE, 2, loop, 0.1f);
    }();
    return ogg;
}

// The start event runs once (autorun while its own self variable 0 is 0):
// it shows the demo picture as picture 1 and a circle as picture 2 with
// the picture command, writes a line to the test-play debug window, sets
// that variable to 1 and saves the game into slot DEMO_SAVE_SLOT. The
// game's normal
// variables stay untouched for the tools that trace them.
CommonEventData MakeStartEvent()
{
    constexpr int32_t OWN_SELF_0 = 15000000;  // common event 0, self 0
    CommonEventData e = MakeCommonEvent(0, "Start", 0x21);
    e.ConditionVariable = OWN_SELF_0;
    constexpr int32_t NEUTRAL_COLOUR = 0x646464;
    constexpr int32_t WINDOW_SOURCE = 3 << 4;
    constexpr int32_t TINT_EFFECT = 1;
    // word, number, time, cells across / down (window: size), pattern,
    // opacity, x, y, zoom, angle, string variable, colour.
    // The screen brightens to the tone over its frames and flashes white once.
    const int32_t tone = DEMO_TONE_PERCENT | (DEMO_TONE_PERCENT << 8) | (DEMO_TONE_PERCENT << 16);
    const int32_t white = 0x1000000 | 100 | (100 << 8) | (100 << 16);
    e.Commands = MakeCommands({
        {150, {0, 1, 0, 1, 1, 1, 255, 40, 40, 100, 0, 0, NEUTRAL_COLOUR}, 0, {DEMO_PICTURE_FILE}},
        {150, {WINDOW_SOURCE, 2, 0, 64, 64, 1, 200, 200, 40, 100, 0, 0, NEUTRAL_COLOUR}, 0, {"<CIRCLE>"}},
        {150,
         {WINDOW_SOURCE, 3, 0, DEMO_FRAME_WIDTH, DEMO_FRAME_HEIGHT, 1, 255, DEMO_FRAME_X, DEMO_FRAME_Y, 100, 0, 0,
          NEUTRAL_COLOUR},
         0,
         {DEMO_FRAME_FILE}},
        // Effect: a tint of picture 2 (green and blue -100) at once.
        {290, {TINT_EFFECT << 4, 0, 2, 2, 0, -100, -100}},
        {151, {tone, DEMO_TONE_FRAMES}},
        {151, {white, DEMO_FLASH_FRAMES}},
        {106, {}, 0, {DEMO_DEBUG_TEXT}},
        VariableOperation(OWN_SELF_0, 1, 0, 0),
        // Saves slot 1 (Save/SaveData01.sav), so a demo run leaves a save.
        {220, {0, DEMO_SAVE_SLOT}},
    });
    return e;
}

TileSet DemoTileSet()
{
    TileSet t = FixtureTileSet();
    t.Files[1] = DEMO_WATER_FILE;
    return t;
}

// Encoded once per process, like the tune.
const std::vector<uint8_t>& DemoMovieOgv()
{
    static const std::vector<uint8_t> ogv =
        TheoraMovie({DEMO_MOVIE_WIDTH, DEMO_MOVIE_HEIGHT, DEMO_MOVIE_FPS, DEMO_MOVIE_FRAMES, true});
    return ogv;
}

const std::vector<uint8_t>& DemoMovieMp4()
{
    static const std::vector<uint8_t> mp4 = [] {
        FfmpegMovieSpec spec;
        spec.width = DEMO_MP4_WIDTH;
        spec.height = DEMO_MP4_HEIGHT;
        spec.fps = DEMO_MOVIE_FPS;
        spec.frames = DEMO_MOVIE_FRAMES;
        spec.red = DEMO_MP4_RED;
        spec.blue = DEMO_MP4_BLUE;
        spec.toneHz = 660;
        return FfmpegMovie(spec);
    }();
    return mp4;
}

} // namespace

MapData DemoMap()
{
    // A walled room with a pond of animated water on the fixture tileset.
    MapData map = OpenMap(20, 15);
    auto& ground = map.Layers[0];
    auto& upper = map.Layers[1];
    for (int32_t x = 0; x < 20; ++x) {
        for (int32_t y = 0; y < 15; ++y) {
            if (x == 0 || y == 0 || x == 19 || y == 14) ground[static_cast<size_t>(x)][static_cast<size_t>(y)] = FIXTURE_WALL;
            // Autotile 2 (the water), quarters from the middle rows.
            if (x >= 11 && x <= 16 && y >= 8 && y <= 11) upper[static_cast<size_t>(x)][static_cast<size_t>(y)] = 2 * 100'000 + 1234;
        }
    }
    ground[6][6] = FIXTURE_BUSH;
    ground[7][6] = FIXTURE_COUNTER;
    // The walker paces three half tiles right and back for ever, drawn as
    // a wall chip of the tileset.
    std::vector<MoveCommand> pace;
    for (uint8_t code : {2, 2, 2, 1, 1, 1}) pace.push_back(RouteStep(code));
    EventPage walk = MakePage(0, {}, MakeRoute(std::move(pace), {.options = 0x01}));
    walk.TileGraphic = FIXTURE_WALL;
    map.Events.push_back(MakeMapEvent(DEMO_WALKER_ID, DEMO_WALKER_X, DEMO_WALKER_Y, {walk}));
    // Characters go on moving while a script runs (the message waits).
    map.Events.push_back(MakeMapEvent(2, 0, 0, {MakePage(2, {Cmd(230), Wait(60)})}));
    // The door opens once: the wall cell becomes floor (editor number 8 is
    // chip 0), then the event rests.
    map.Events.push_back(MakeMapEvent(3, 0, 0,
                                      {MakePage(2, {Wait(DEMO_DOOR_FRAME),
                                                    Cmd(242, {1, DEMO_DOOR_X, DEMO_DOOR_Y, 1, 1, 8 + FIXTURE_FLOOR}),
                                                    LoopStart(), Wait(600, 1), LoopEnd()})}));

    // The party: three followers take the hero's sheet and gather on him,
    // the hero walks right and down with them behind, then leaves for the
    // field with a fade. The route skips a step the walker blocks and is
    // waited for.
    constexpr int32_t HERO = -2, HERO_LITERAL = -1, REPLACE = 2, GATHER = 0x24, PLAIN_FADE = -1, FADE_ONCE = 0x10;
    std::vector<MoveCommand> heroWalk;
    for (uint8_t code : {2, 2, 2, 2, 2, 2, 0, 0}) heroWalk.push_back(RouteStep(code));
    EventPage party = MakePage(2, {Wait(DEMO_PARTY_FRAME), Cmd(270, {REPLACE, 2}, 0, {DEMO_HERO_FILE}),
                                   Cmd(270, {REPLACE, 3}, 0, {DEMO_HERO_FILE}),
                                   Cmd(270, {REPLACE, 4}, 0, {DEMO_HERO_FILE}), Cmd(270, {GATHER}),
                                   Cmd(160, {PLAIN_FADE, DEMO_TRANSFER_FADE_FRAMES}),
                                   Cmd(130, {HERO_LITERAL, DEMO_FIELD_X, DEMO_FIELD_Y, DEMO_FIELD_MAP, FADE_ONCE}),
                                   Wait(600)});
    party.Commands.insert(party.Commands.begin() + 5,
                          MoveRouteCommand(HERO, MakeRoute(std::move(heroWalk), {.options = 0x02 | ROUTE_WAIT_OPTION})));
    map.Events.push_back(MakeMapEvent(DEMO_PARTY_EVENT_ID, 0, 1, {party}));
    return map;
}

MapData DemoFieldMap()
{
    // A wide field with a wall every few tiles, so the view's move shows.
    MapData map = OpenMap(40, 30);
    for (size_t x = 0; x < 40; x += 5)
        for (size_t y = 0; y < 30; y += 5) map.Layers[0][x][y] = FIXTURE_WALL;
    return map;
}

// The demo's MIDI song: the tune's phrase on a piano over a bass line, at
// 120 BPM.
std::vector<uint8_t> DemoSongMidi()
{
    MidiSong song;
    song.tempos = {{0, 120.0}};
    const std::vector<int> phrase = {12, 7, 4, 7, 9, 5, 0, 5, 7, 4, 0, 4, 2, 7, 11, 12};
    for (size_t i = 0; i < phrase.size(); ++i) {
        const int64_t at = static_cast<int64_t>(i) * 240;
        song.notes.push_back({at, 220, 0, 69 + phrase[i], 100});
        if (i % 4 == 0) song.notes.push_back({at, 900, 1, 45 + phrase[i] % 12, 90});
    }
    return WriteMidiFile(song);
}

DatabaseSpec DemoGameSystemDatabase(const DemoGameOptions& options)
{
    DatabaseSpec system = DemoSystemDatabase();
    system.types[0].rows.push_back({{-1, -1, 0, -1}, {DEMO_FIELD_FILE, "", "", ""}});
    system.types[0].dataNames.push_back("Field");
    if (options.writeMusic) system.types[1].rows[0].strings[0] = DEMO_BGM_NAME;
    if (options.writeMidi) {
        system.types[1].rows.push_back({{100, 100, 0}, {DEMO_MIDI_NAME}});
        system.types[1].dataNames.push_back("BGM1");
    }
    return system;
}

std::vector<CommonEventData> DemoCommonEvents(const DemoGameOptions& options)
{
    // An autorun (condition: variable == 0, always true) that greets
    // the player with a message and its choice.
    CommonEventData greeting = MakeCommonEvent(3, "Greeting", 0x21);
    EventCommand message;
    message.Numbers = {101};
    message.Strings = {DEMO_MESSAGE_TEXT};
    EventCommand choice;
    choice.Numbers = {102, 2 | (1 << 4)};
    choice.Strings = {DEMO_CHOICE_FIRST, DEMO_CHOICE_SECOND};
    greeting.Commands.insert(greeting.Commands.begin(), {message, choice});
    std::vector<CommonEventData> events = {
        MakeStartEvent(),
        MakeCommonEvent(1, "Clock", 0x23),
        MakeCommonEvent(2, "Name Entry", 0x22),
    };
    // A second in, the name entry opens on string variable 0, starting
    // with the demo's name; then the event rests, so it opens once.
    events[2].Commands = MakeCommands({
        Wait(DEMO_NAME_ENTRY_FRAME),
        Cmd(122, {DEMO_NAME_VARIABLE, 0, 0}, 0, {DEMO_NAME_START}),
        Cmd(122, {DEMO_NAME_VARIABLE, 0x2000 | 0x1000 | 3, 8}),
        LoopStart(),
        Wait(600, 1),
        LoopEnd(),
    });
    if (options.greeting) events.push_back(greeting);
    // The wipe starts at once, then the event rests.
    CommonEventData wipe = MakeCommonEvent(static_cast<int>(events.size()), "Wipe", 0x22);
    wipe.Commands = MakeCommands({
        Cmd(161),
        Cmd(160, {0, DEMO_WIPE_FRAMES}),
        Cmd(162),
        LoopStart(),
        Wait(600, 1),
        LoopEnd(),
    });
    events.push_back(wipe);
    if (options.playMusic) {
        // Plays the tune (BGM 0) at once, then after five seconds the
        // song (BGM 1) with a cross-fade, and rests.
        CommonEventData music = MakeCommonEvent(static_cast<int>(events.size()), "Music", 0x22);
        constexpr int32_t PLAY_BGM = 0;  // operation 0 (play), type 0 (BGM); the entry from bit 8
        music.Commands = MakeCommands({
            Cmd(140, {PLAY_BGM | (0 << 8), 0}),
            Wait(DEMO_MUSIC_SWITCH_FRAMES),
            Cmd(140, {PLAY_BGM | ((options.switchMusic ? 1 : 0) << 8), options.musicFadeFrames}),
            LoopStart(),
            Wait(600, 1),
            LoopEnd(),
        });
        events.push_back(music);
    }
    // The movies show once, with their sound, and go a second after
    // their end; then the event rests.
    CommonEventData movie = MakeCommonEvent(static_cast<int>(events.size()), "Movie", 0x22);
    constexpr int32_t NEUTRAL_COLOUR = 0x646464;
    constexpr int32_t ERASE = 2;
    movie.Commands = MakeCommands({
        Wait(DEMO_MOVIE_FRAME),
        Cmd(150, {0, DEMO_MOVIE_PICTURE, 0, 1, 1, 1, 255, DEMO_MOVIE_X, DEMO_MOVIE_Y, 100, 0, 0, NEUTRAL_COLOUR}, 0,
            {DEMO_MOVIE_FILE}),
        Cmd(150, {0, DEMO_MP4_PICTURE, 0, 1, 1, 1, 255, DEMO_MP4_X, DEMO_MP4_Y, 100, 0, 0, NEUTRAL_COLOUR}, 0,
            {DEMO_MP4_FILE}),
        Wait(DEMO_MOVIE_FRAMES * 60 / DEMO_MOVIE_FPS + 60),
        Cmd(150, {ERASE, DEMO_MOVIE_PICTURE, 0}),
        Cmd(150, {ERASE, DEMO_MP4_PICTURE, 0}),
        LoopStart(),
        Wait(600, 1),
        LoopEnd(),
    });
    events.push_back(movie);
    return events;
}

void WriteDemoGame(const std::filesystem::path& folder, const DemoGameOptions& options)
{
    const auto basic = folder / "Data" / "BasicData";
    std::filesystem::create_directories(basic);

    GameDatContent game = DefaultGameDat(options.title);
    game.byteSettings[0] = static_cast<int8_t>(options.tileSize);
    game.byteSettings[3] = options.writeMidi ? 1 : 0;  // MIDI mode
    game.byteSettings[4] = static_cast<int8_t>(options.frameRate);
    game.byteSettings[18] = static_cast<int8_t>(options.fullscreenScaling);
    game.byteSettings[20] = static_cast<int8_t>(options.messageLanguage);
    game.byteSettings[21] = -1;  // the stored screen size as it is
    game.int16Settings[15] = static_cast<int16_t>(options.dataVersion);
    game.int16Settings[16] = static_cast<int16_t>(options.width);
    game.int16Settings[17] = static_cast<int16_t>(options.height);
    game.stringSettings[7] = DEMO_HERO_FILE;
    WriteFileBytes(basic / "Game.dat", WriteGameDat(game));

    if (options.writeCommonEvents)
        WriteFileBytes(basic / "CommonEvent.dat", WriteCommonEventDat(DemoCommonEvents(options)));
    WriteMapFiles(folder, std::string(DEMO_MAP_FILE).substr(std::string("MapData/").size()), DemoMap(),
                  DemoTileSet());
    WriteMapFiles(folder, std::string(DEMO_FIELD_FILE).substr(std::string("MapData/").size()), DemoFieldMap(),
                  DemoTileSet());
    const int tile = TileSizeForSetting(options.tileSize);
    std::filesystem::create_directories(folder / "Data" / "MapChip");
    std::filesystem::create_directories(folder / "Data" / "CharaChip");
    WriteFileBytes(folder / "Data" / DEMO_TILESET_FILE, TilesetPng(16, tile));
    WriteFileBytes(folder / "Data" / DEMO_WATER_FILE, AutotilePng(3, tile));
    WriteFileBytes(folder / "Data" / DEMO_HERO_FILE, CharacterSheetPng(6, 4, DEMO_HERO_CELL, DEMO_HERO_CELL));
    if (options.writeDatabases) {
        WriteDatabaseFiles(basic, "SysDataBase", DemoGameSystemDatabase(options));
        DatabaseTypeSpec type;
        type.name = "Items";
        type.itemCodes = ItemCodesFor("tn");
        type.itemNames = {"Name", "Price"};
        type.itemDefaults = {0, 10};
        type.dataNames = {"Potion"};
        type.rows = {{{50}, {"Potion"}}};
        WriteDatabaseFiles(basic, "DataBase", DatabaseSpec{{type}});
        type.name = "Party";
        WriteDatabaseFiles(basic, "CDataBase", DatabaseSpec{{type}});
    }
    std::filesystem::create_directories(folder / "Data" / "Picture");
    WriteFileBytes(folder / "Data" / DEMO_PICTURE_FILE, GradientPng(DEMO_PICTURE_WIDTH, DEMO_PICTURE_HEIGHT, 200));
    WriteFileBytes(folder / "Data" / DEMO_FRAME_FILE, DemoFramePng());
    WriteFileBytes(folder / "Data" / DEMO_MOVIE_FILE, DemoMovieOgv());
    WriteFileBytes(folder / "Data" / DEMO_MP4_FILE, DemoMovieMp4());
    WriteDemoWindowImages(folder / "Data");
    WriteFileBytes(folder / "Data" / DEMO_RULE_FILE, HorizontalRampPng(options.width, options.height));
    // One icon for texts, listed so that it loads from an archive too.
    WriteFileBytes(basic / DEMO_ICON_FILE, DemoIconPng());
    const std::string iconList = std::string(DEMO_ICON_FILE) + "\n";
    WriteFileBytes(basic / "EncodedIconList.xxxxx", std::vector<uint8_t>(iconList.begin(), iconList.end()));
    if (options.writeMusic) {
        std::filesystem::create_directories(folder / "Data" / "BGM");
        WriteFileBytes(folder / "Data" / DEMO_BGM_NAME, DemoTuneOgg());
    }
    if (options.writeMidi) {
        std::filesystem::create_directories(folder / "Data" / "BGM");
        WriteFileBytes(folder / "Data" / DEMO_MIDI_NAME, DemoSongMidi());
    }
    if (options.gameIni) {
        std::ofstream ini(folder / "Game.ini", std::ios::binary);
        ini << *options.gameIni;
    }
}

void WriteDemoWindowImages(const std::filesystem::path& dataFolder)
{
    std::filesystem::create_directories(dataFolder / "SystemFile");
    const auto image = [](int width, int height, auto colourAt) {
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::array<uint8_t, 4> c = colourAt(x, y);
                std::copy(c.begin(), c.end(), rgba.begin() + (y * width + x) * 4);
            }
        return WritePngRgba(rgba, width, height);
    };
    // The input-wait cursor: a downward triangle per 16 x 16 cell, the
    // second cell one pixel lower, so the animation bobs.
    constexpr int ARROW = 16;
    WriteFileBytes(dataFolder / DEMO_MESSAGE_CURSOR_FILE,
                   image(ARROW, ARROW * DEMO_MESSAGE_CURSOR_FRAMES, [](int x, int y) -> std::array<uint8_t, 4> {
                       const int row = y % ARROW - 3 - y / ARROW;
                       const bool in = row >= 0 && row < 8 && x >= row && x < ARROW - row;
                       return in ? std::array<uint8_t, 4>{255, 255, 255, 255} : std::array<uint8_t, 4>{0, 0, 0, 0};
                   }));
    // The choice frame: a light rim around a translucent blue ground.
    constexpr int FRAME_CELL = 8;
    WriteFileBytes(dataFolder / DEMO_CHOICE_FRAME_FILE,
                   image(FRAME_CELL * 3, FRAME_CELL * 3, [](int x, int y) -> std::array<uint8_t, 4> {
                       const int edge = FRAME_CELL * 3 - 1;
                       const bool rim = x < 2 || y < 2 || x > edge - 2 || y > edge - 2;
                       return rim ? std::array<uint8_t, 4>{230, 230, 255, 255} : std::array<uint8_t, 4>{20, 40, 120, 220};
                   }));
    // The choice cursor: a yellow outline with a faint fill; the second
    // animation frame is brighter.
    WriteFileBytes(dataFolder / DEMO_CHOICE_CURSOR_FILE,
                   image(FRAME_CELL * 3, FRAME_CELL * 3 * DEMO_CHOICE_CURSOR_FRAMES,
                         [](int x, int y) -> std::array<uint8_t, 4> {
                             const int frame = y / (FRAME_CELL * 3);
                             const int fy = y % (FRAME_CELL * 3);
                             const int edge = FRAME_CELL * 3 - 1;
                             const bool rim = x < 1 || fy < 1 || x > edge - 1 || fy > edge - 1;
                             const uint8_t lift = static_cast<uint8_t>(frame * 40);
                             return rim ? std::array<uint8_t, 4>{255, 230, static_cast<uint8_t>(60 + lift), 255}
                                        : std::array<uint8_t, 4>{255, 255, 160, static_cast<uint8_t>(70 + lift)};
                         }));
}

std::vector<uint8_t> DemoFramePng()
{
    // A light rim of 16 pixels with a darker corner mark, round a dark
    // blue middle: each of the nine cells is told apart.
    constexpr int SIDE = 48;
    std::vector<uint8_t> rgba(static_cast<size_t>(SIDE * SIDE * 4), 255);
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            const bool middle = x >= 16 && x < 32 && y >= 16 && y < 32;
            const bool corner = (x < 16 || x >= 32) && (y < 16 || y >= 32);
            uint8_t* p = rgba.data() + (y * SIDE + x) * 4;
            p[0] = middle ? 20 : (corner ? 230 : 120);
            p[1] = middle ? 30 : (corner ? 200 : 170);
            p[2] = middle ? 110 : (corner ? 60 : 230);
        }
    return WritePngRgba(rgba, SIDE, SIDE);
}

std::vector<uint8_t> DemoIconPng()
{
    // A 24 x 24 gold coin with a dark rim on transparent ground.
    constexpr int SIZE = 24;
    std::vector<uint8_t> rgba(SIZE * SIZE * 4, 0);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const int dx = 2 * x - (SIZE - 1);
            const int dy = 2 * y - (SIZE - 1);
            const int d2 = dx * dx + dy * dy;
            if (d2 > (SIZE - 1) * (SIZE - 1)) continue;
            uint8_t* p = &rgba[static_cast<size_t>((y * SIZE + x) * 4)];
            const bool rim = d2 > (SIZE - 5) * (SIZE - 5);
            p[0] = rim ? 140 : 250;
            p[1] = rim ? 90 : 200;
            p[2] = rim ? 10 : 40;
            p[3] = 255;
        }
    }
    return WritePngRgba(rgba, SIZE, SIZE);
}

CommonEventData AutorunCommonEvent(int32_t id, const std::string& name, const std::vector<Cmd>& commands,
                                   int32_t variable, int32_t value)
{
    CommonEventData event;
    event.Id = id;
    event.Name = name;
    event.Trigger = 0x21;
    event.ConditionVariable = variable;
    event.ConditionValue = value;
    event.Commands = MakeCommands(commands);
    return event;
}

void WriteCommonEvents(const std::filesystem::path& folder, const std::vector<CommonEventData>& events)
{
    WriteFileBytes(folder / "Data" / "BasicData" / "CommonEvent.dat", WriteCommonEventDat(events));
}

} // namespace gamekit
