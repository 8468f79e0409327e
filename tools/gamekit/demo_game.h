#pragma once
// The bundled demo game and the small games that the runtime's tests play:
// a game folder with Data/BasicData/Game.dat and CommonEvent.dat.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/map_data.h"
#include "tools/gamekit/database_files.h"
#include "tools/gamekit/test_game.h"

namespace gamekit {

// When the demo's music event switches from the tune to the song, and the
// length of the cross-fade.
inline constexpr int DEMO_MUSIC_SWITCH_FRAMES = 300;
inline constexpr int DEMO_MUSIC_FADE_FRAMES = 60;

struct DemoGameOptions {
    std::string title = "Zorv Demo";
    int width = 640;
    int height = 480;
    int tileSize = 32;
    int frameRate = 60;
    int dataVersion = 10000;
    int messageLanguage = 1;  // 0 Japanese, 1 English
    // Game.dat's scaling setting: 1 scales the screen onto the window
    // smoothly, other values by the nearest pixel.
    int fullscreenScaling = 0;
    bool writeCommonEvents = true;
    // The autorun common event that greets with a message and a choice;
    // off for a still screen and an idle main interpreter.
    bool greeting = true;
    // The three databases (the system one from DemoSystemDatabase).
    bool writeDatabases = true;
    // The looping tune Data/BGM/demo_theme.ogg, BGM entry 0 of the system
    // database.
    bool writeMusic = true;
    // MIDI mode on, with the song Data/BGM/demo_song.mid as BGM entry 1.
    bool writeMidi = true;
    // The parallel common event that plays BGM entry 0 at once and, after
    // DEMO_MUSIC_SWITCH_FRAMES, BGM entry 1 over DEMO_MUSIC_FADE_FRAMES;
    // off for a game that stays silent until a test plays something.
    bool playMusic = true;
    // The music event's switch to the song: over how many frames, and
    // whether it happens at all (off: the tune plays on). Tests render
    // the two songs apart with these to measure the cross-fade.
    int musicFadeFrames = DEMO_MUSIC_FADE_FRAMES;
    bool switchMusic = true;
    // Written as Game.ini next to Data/ when set (the bytes as given).
    std::optional<std::string> gameIni;
};

// The demo's name entry: a parallel common event opens a text-entry field
// on this string variable at this frame, starting with this text.
inline constexpr int32_t DEMO_NAME_VARIABLE = 3000000;
inline constexpr int DEMO_NAME_ENTRY_FRAME = 60;
inline constexpr const char* DEMO_NAME_START = "Zorv";

// The line the start event writes to the test-play debug window.
inline constexpr const char* DEMO_DEBUG_TEXT = "Demo started: pictures 1 and 2 shown";

// The demo music's path below the data folder.
inline constexpr const char* DEMO_BGM_NAME = "BGM/demo_theme.ogg";
// The demo's icon 1 in BasicData, which its messages show with \i[1].
inline constexpr const char* DEMO_ICON_FILE = "icon001.png";
std::vector<uint8_t> DemoIconPng();
// The picture the demo's start event shows as picture 1, below the data
// folder; picture 2 is a circle drawn as a shape.
inline constexpr const char* DEMO_PICTURE_FILE = "Picture/demo_picture.png";
inline constexpr int DEMO_PICTURE_WIDTH = 96;
inline constexpr int DEMO_PICTURE_HEIGHT = 64;
// Picture 3 is a nine-slice window of this 48 x 48 skin, stretched over
// DEMO_FRAME_WIDTH x DEMO_FRAME_HEIGHT at (DEMO_FRAME_X, DEMO_FRAME_Y); the
// start event's effect command tints the circle red.
inline constexpr const char* DEMO_FRAME_FILE = "Picture/demo_frame.png";
inline constexpr int DEMO_FRAME_X = 440;
inline constexpr int DEMO_FRAME_Y = 40;
inline constexpr int DEMO_FRAME_WIDTH = 160;
inline constexpr int DEMO_FRAME_HEIGHT = 100;
std::vector<uint8_t> DemoFramePng();
// The demo's MIDI song below the data folder, and its bytes.
inline constexpr const char* DEMO_MIDI_NAME = "BGM/demo_song.mid";
std::vector<uint8_t> DemoSongMidi();

// The start event (an autorun common event that runs once, guarded by its
// own self variable) brightens the screen's tone to DEMO_TONE_PERCENT over
// DEMO_TONE_FRAMES frames and flashes it white once over DEMO_FLASH_FRAMES
// frames.
inline constexpr int DEMO_TONE_PERCENT = 150;
inline constexpr int DEMO_TONE_FRAMES = 300;
inline constexpr int DEMO_FLASH_FRAMES = 180;
// The start event then saves the game into this slot.
inline constexpr int32_t DEMO_SAVE_SLOT = 1;

// A parallel event captures the first frame's screen (still empty) and
// wipes the game in through the rule image of system database type 11,
// row 0 (dark parts first: left to right) over DEMO_WIPE_FRAMES frames.
inline constexpr int DEMO_WIPE_FRAMES = 200;

// The demo's start map: 20 x 15 tiles with a walker on a repeating route
// and a parallel event that lets characters move during scripts.
inline constexpr int32_t DEMO_WALKER_ID = 1;
inline constexpr int32_t DEMO_WALKER_X = 8;
inline constexpr int32_t DEMO_WALKER_Y = 6;
MapData DemoMap();

// A door in the demo room's top wall: a parallel event of the start map
// opens it (a tile change to floor) at this frame after the map starts.
inline constexpr int32_t DEMO_DOOR_X = 10;
inline constexpr int32_t DEMO_DOOR_Y = 0;
inline constexpr int DEMO_DOOR_FRAME = 300;

// Past the frames the headless demo run plays (so its shots stay as they
// are), a parallel event of the start map fills the party with the hero's
// sheet, walks the hero by a route with the followers behind, and then
// transfers him to the demo's second map (map 1, 40 x 30 tiles) at this
// tile, where the view centres on him. The room fades out over the field
// in DEMO_TRANSFER_FADE_FRAMES frames (while no message is shown: a
// message window leaves a transfer without its transition).
inline constexpr int DEMO_PARTY_FRAME = 610;
inline constexpr int DEMO_TRANSFER_FADE_FRAMES = 60;
inline constexpr int32_t DEMO_PARTY_EVENT_ID = 4;
inline constexpr int32_t DEMO_FIELD_MAP = 1;
inline constexpr int32_t DEMO_FIELD_X = 30;
inline constexpr int32_t DEMO_FIELD_Y = 20;
inline constexpr const char* DEMO_FIELD_FILE = "MapData/DemoField.mps";
MapData DemoFieldMap();

// Past the frames of the shots above as well, a parallel common event
// shows the demo's movie (gamekit's Theora clip with its 440 Hz tone,
// frame k grey 5k) as picture DEMO_MOVIE_PICTURE at DEMO_MOVIE_FRAME, with
// its top left at (DEMO_MOVIE_X, DEMO_MOVIE_Y), and erases it a second
// after it has played.
inline constexpr const char* DEMO_MOVIE_FILE = "Picture/demo_movie.ogv";
inline constexpr int32_t DEMO_MOVIE_PICTURE = 10;
inline constexpr int DEMO_MOVIE_FRAME = 640;
inline constexpr int DEMO_MOVIE_X = 440;
inline constexpr int DEMO_MOVIE_Y = 170;
inline constexpr int DEMO_MOVIE_WIDTH = 128;
inline constexpr int DEMO_MOVIE_HEIGHT = 96;
inline constexpr int DEMO_MOVIE_FPS = 10;
inline constexpr int DEMO_MOVIE_FRAMES = 40;
// Beside it, below the room's pond, the same event shows an MP4 movie
// (H.264 with an AAC tone of 660 Hz, made by the ffmpeg command; frame k is
// the colour (DEMO_MP4_RED, 5k, DEMO_MP4_BLUE)) as picture
// DEMO_MP4_PICTURE, wide, of the same rate and length.
inline constexpr const char* DEMO_MP4_FILE = "Picture/demo_movie.mp4";
inline constexpr int32_t DEMO_MP4_PICTURE = 11;
inline constexpr int DEMO_MP4_X = DEMO_MOVIE_X;
inline constexpr int DEMO_MP4_Y = 400;
inline constexpr int DEMO_MP4_WIDTH = 128;
inline constexpr int DEMO_MP4_HEIGHT = 72;
inline constexpr int DEMO_MP4_RED = 200;
inline constexpr int DEMO_MP4_BLUE = 40;

// The demo's map images below the data folder: the tileset (the fixture
// tileset's chips), a three-frame water autotile, and the hero's sheet
// (6 x 4 cells of DEMO_HERO_CELL pixels).
inline constexpr const char* DEMO_TILESET_FILE = "MapChip/fixture.png";
inline constexpr const char* DEMO_WATER_FILE = "MapChip/water.png";
inline constexpr const char* DEMO_HERO_FILE = "CharaChip/hero.png";
inline constexpr int DEMO_HERO_CELL = 32;

// The images DemoSystemDatabase names in type 10, written below `dataFolder`:
// a column of arrow cells, a 3 x 3 frame of 8-pixel cells, and a 3 x 3
// cursor per animation frame.
void WriteDemoWindowImages(const std::filesystem::path& dataFolder);
// The message and choice the demo's autorun common event shows.
inline constexpr const char* DEMO_MESSAGE_TEXT = "\\c[2]Welcome\\c[0] to the demo \\i[1]";
inline constexpr const char* DEMO_CHOICE_FIRST = "Look around";
inline constexpr const char* DEMO_CHOICE_SECOND = "Listen";

void WriteDemoGame(const std::filesystem::path& folder, const DemoGameOptions& options = {});
// The demo's common events, as WriteDemoGame writes them (for a test that
// adds its own after them: the next id is the list's size).
std::vector<CommonEventData> DemoCommonEvents(const DemoGameOptions& options = {});
// The system database WriteDemoGame writes for `options`, for tests that
// change it and write it again.
DatabaseSpec DemoGameSystemDatabase(const DemoGameOptions& options);

// The scripts the driver tests play in the demo game: an autorun common
// event that runs while `variable` holds `value`.
CommonEventData AutorunCommonEvent(int32_t id, const std::string& name, const std::vector<Cmd>& commands,
                                   int32_t variable = 2000000, int32_t value = 0);
// Replaces the common events of the game written in `folder`.
void WriteCommonEvents(const std::filesystem::path& folder, const std::vector<CommonEventData>& events);

} // namespace gamekit
