// Long sessions as players leave them running: the demo returned to its
// title again and again, and pictures of ever new files shown and erased at
// once while sound effects play by file name. At the same point of each
// cycle, once a first cycle has warmed everything up, the platform's image,
// sound, font and movie handles, the picture image cache and the sound name
// caches count the same, and the resident set ends within 5 % of where it
// settled in the first half of the run.
//
// CI runs a short soak that shows any per-cycle leak; ZORV_SOAK_FULL=1 runs
// the long one (100 title returns, 2,000 pictures, 10,000 sound effects).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/startup.h"
#include "data/variable_store.h"
#include "picture/display_state.h"
#include "picture/game_system_state.h"
#include "picture/picture_image_cache.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/image_movie.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "sound/sound_manager.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/audio_files.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/png_writer.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

namespace fs = std::filesystem;

bool FullSoak()
{
    const char* full = std::getenv("ZORV_SOAK_FULL");
    return full && std::string(full) == "1";
}

constexpr int32_t NEUTRAL = 0x646464;
constexpr int32_t SHOW_FROM_STRING_VARIABLE = 1 << 4;
constexpr int32_t SHOW_TEXT = 2 << 4;
constexpr int32_t ERASE = 2;
constexpr const char* SOAK_SE = "SE/soak_beep.wav";

struct Counts {
    int images = 0;
    int sounds = 0;
    int fonts = 0;
    int movies = 0;
    int cacheEntries = 0;
    size_t soundNames = 0;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "images " << c.images << ", sounds " << c.sounds << ", fonts " << c.fonts << ", movies " << c.movies
               << ", cache entries " << c.cacheEntries << ", sound names " << c.soundNames;
}

Counts CountNow()
{
    Counts c;
    c.images = platform::CountImageHandles();
    c.sounds = platform::CountSoundHandles();
    c.fonts = platform::CountFontHandles();
    c.movies = platform::CountImageMovies();
    c.cacheEntries = PictureCache.Count();
    for (const auto& names : SoundShared.SoundNameCache) c.soundNames += names.size();
    return c;
}

struct Sample {
    Counts counts;
    int residentMb = 0;
};

// Every sample (each taken after the warm-up, at the same point of a cycle)
// counts as the first does, and the last one's resident set is within 5 %
// of the highest it reached in the first half of the cycles: the allocators
// and the software renderer's caches settle over the first cycles, a leak
// grows on. Sanitizer builds keep freed memory in quarantine, so the
// resident set says nothing there; their own leak checks cover it.
void ExpectFlat(const std::vector<Sample>& samples, size_t expected)
{
    ASSERT_EQ(samples.size(), expected);
    ASSERT_GE(samples.size(), 3u);
    for (size_t i = 1; i < samples.size(); ++i) EXPECT_EQ(samples[i].counts, samples[0].counts) << "cycle " << i;
    if (testsupport::SANITIZED) return;
    int settled = 0;
    for (size_t i = 0; i <= samples.size() / 2; ++i) settled = std::max(settled, samples[i].residentMb);
    EXPECT_LE(samples.back().residentMb, settled + settled / 20)
        << "resident set at most " << settled << " MiB in the first half, " << samples.back().residentMb
        << " MiB at the end";
}

std::vector<uint8_t> SoakBeep()
{
    constexpr int RATE = 22050;
    std::vector<float> tone(RATE / 25);  // 40 ms, two frames
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.2f * static_cast<float>(std::sin(0.12 * static_cast<double>(i)));
    return gamekit::WriteWave16(tone, RATE, 1);
}

// What the sound command does for a sound effect played by file name.
void PlaySeByName(const std::string& name)
{
    const int row = MainSoundManager.PlayByName(SOUND_SE, 0, 0, 100, 100, 0, name);
    if (row != PLAY_BY_NAME_DONE) MainSoundManager.Play(SOUND_SE, row, 0, 0, -1);
}

// The demo as it is (its rule wipe, pictures, message, music and save
// start at once), and a parallel event that, five frames after each title
// set-up, shows a movie, a text and the screen as pictures and, fifteen
// frames later, returns to the title. A sound effect plays by name in
// between.
TEST(Soak, TitleReturnsLeaveNothingBehind)
{
    const int cycles = FullSoak() ? 100 : 6;
    constexpr int CYCLE_FRAMES = 15;
    constexpr int SAMPLE_FRAME = 15;

    testsupport::TempFolder game("soaktitle");
    gamekit::WriteDemoGame(game.Path());
    gamekit::WriteFileBytes(game.Path() / "Data" / SOAK_SE, SoakBeep());
    std::vector<CommonEventData> events = gamekit::DemoCommonEvents();
    CommonEventData soak = gamekit::AutorunCommonEvent(static_cast<int32_t>(events.size()), "Soak", {
        gamekit::Wait(5),
        {150, {0, 20, 0, 1, 1, 1, 255, 300, 300, 100, 0, 0, NEUTRAL}, 0, {gamekit::DEMO_MOVIE_FILE}},
        {150, {SHOW_TEXT, 21, 0, 1, 1, 1, 255, 20, 400, 100, 0, 0, NEUTRAL}, 0, {"Soak \\c[2]text"}},
        {150, {0, 22, 0, 1, 1, 1, 128, 0, 0, 50, 0, 0, NEUTRAL}, 0, {"<SCREENSHOT>"}},
        gamekit::Wait(CYCLE_FRAMES),
        {174},
    });
    soak.Trigger = 0x22;
    events.push_back(soak);
    gamekit::WriteCommonEvents(game.Path(), events);

    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = (cycles + 1) * (CYCLE_FRAMES + 10) + 20;
    // The first cycle, which follows the start-up, warms up.
    std::vector<Sample> samples;
    int cyclesRun = 0;
    o.onFrame = [&](int) {
        if (cyclesRun > cycles) {
            Display.SceneState = -1;
            return;
        }
        if (SystemState.frameCounter == 10) PlaySeByName(SOAK_SE);
        if (SystemState.frameCounter == SAMPLE_FRAME && cyclesRun++ > 0) samples.push_back({CountNow(), platform::GetProcessMemoryMb()});
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.messageBoxes.empty());
    ExpectFlat(samples, static_cast<size_t>(cycles));
    // The cycle's pictures were all there.
    ASSERT_FALSE(samples.empty());
    EXPECT_GE(samples[0].counts.movies, 1);
    EXPECT_GE(samples[0].counts.cacheEntries, 4);
}

// A parallel event shows picture 1 from a file of a new name each frame
// and erases it at once; sound effects play by file name five a frame. The
// 256 x 256 images take 256 KiB each and the image memory is 1 MiB, so the
// cache keeps the last few and drops the oldest.
TEST(Soak, PicturesErasedAtOnceAndSoundsPlayedByNameStayBounded)
{
    // The warm-up fills the image memory and runs past the demo's name
    // entry (its font); the long one also past the demo's movie, which
    // shows for a while from DEMO_MOVIE_FRAME on.
    const int warmUpShows = FullSoak() ? gamekit::DEMO_MOVIE_FRAME + 500 : gamekit::DEMO_NAME_ENTRY_FRAME + 20;
    const int cycleShows = FullSoak() ? 100 : 25;
    const int shows = warmUpShows + (FullSoak() ? 2000 : 4 * cycleShows);
    constexpr int SE_PER_FRAME = 5;
    constexpr int32_t COUNTER = 2000090;
    constexpr int32_t NAME = 3000090;

    testsupport::TempFolder game("soakpictures");
    gamekit::DemoGameOptions demo;
    demo.greeting = false;
    gamekit::WriteDemoGame(game.Path(), demo);
    const std::vector<uint8_t> rgba(256 * 256 * 4, 0x80);
    const std::vector<uint8_t> png = gamekit::WritePngRgba(rgba, 256, 256);
    fs::create_directories(game.Path() / "Data" / "Picture" / "soak");
    for (int i = 0; i <= shows; ++i)
        gamekit::WriteFileBytes(game.Path() / "Data" / "Picture" / "soak" / (std::to_string(i) + ".png"), png);
    const std::vector<std::string> seNames = {"SE/soak_a.wav", "SE/soak_b.wav", "SE/soak_c.wav"};
    for (const std::string& name : seNames) gamekit::WriteFileBytes(game.Path() / "Data" / name, SoakBeep());

    std::vector<CommonEventData> events = gamekit::DemoCommonEvents(demo);
    CommonEventData soak = gamekit::AutorunCommonEvent(static_cast<int32_t>(events.size()), "Soak", {
        gamekit::LoopStart(),
        {122, {NAME, 0, 0}, 1, {"Picture/soak/\\v[90].png"}},
        {150, {SHOW_FROM_STRING_VARIABLE, 1, 0, 1, 1, 1, 255, 100, 100, 100, 0, NAME, NEUTRAL}, 1},
        {150, {ERASE, 1, 0}, 1},
        gamekit::VariableOperation(COUNTER, 1, 0, 0x100, 1),
        gamekit::Wait(1, 1),
        gamekit::LoopEnd(),
    });
    soak.Trigger = 0x22;
    events.push_back(soak);
    gamekit::WriteCommonEvents(game.Path(), events);

    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.arguments = {"--image-memory=1"};
    o.frames = 3 * shows + 100;
    std::vector<Sample> samples;
    int sampledAt = 0;
    int plays = 0;
    o.onFrame = [&](int) {
        const int shown = Variables.GetVariable(COUNTER);
        if (shown >= shows) {
            Display.SceneState = -1;
            return;
        }
        if (shown > sampledAt && shown >= warmUpShows && (shown - warmUpShows) % cycleShows == 0) {
            sampledAt = shown;
            samples.push_back({CountNow(), platform::GetProcessMemoryMb()});
        }
        for (int k = 0; k < SE_PER_FRAME; ++k) PlaySeByName(seNames[static_cast<size_t>(plays++) % seNames.size()]);
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.messageBoxes.empty());
    ExpectFlat(samples, static_cast<size_t>((shows - warmUpShows) / cycleShows));
    EXPECT_GE(plays, SE_PER_FRAME * shows);
}

} // namespace
