// Start-up's MIDI step in whole headless runs: the demo loads the MIDI
// library and its song sounds through the game's sound output; without a
// SoundFont the game says so and runs on without MIDI; without MIDI mode
// nothing loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "core/startup.h"
#include "platform/midi_synth.h"
#include "platform/sound.h"
#include "sound/midi_player.h"
#include "tests/support/test_env.h"
#include "tests/support/wave_file.h"
#include "tools/gamekit/demo_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

constexpr const char* NO_MIDI_BOX = "[Initialization failed] No General MIDI SoundFont (.sf2) was found.\r\nThe Debian "
                                    "package fluid-soundfont-gm installs one.\r\nStarting without MIDI playback.";

bool HasBox(const testdriver::DriverResult& r, const std::string& text)
{
    return std::find(r.messageBoxes.begin(), r.messageBoxes.end(), text) != r.messageBoxes.end();
}

class MidiStartup : public testing::Test {
protected:
    void SetUp() override
    {
        // A fresh program: the library is loaded by start-up or not at all.
        GetMidiPlayer().Unload();
    }
    void TearDown() override
    {
        platform::SetSoundFontSearchList({});
        GetMidiPlayer().Unload();
    }
};

TEST_F(MidiStartup, TheDemoLoadsTheLibraryAndItsSongSounds)
{
    testsupport::TempFolder game("midi-demo");
    gamekit::DemoGameOptions demo;
    demo.playMusic = false;  // silent until the hook plays the song
    gamekit::WriteDemoGame(game.Path(), demo);
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 90;
    o.audioOut = (game.Path() / "a.wav").string();
    const std::vector<uint8_t> song = gamekit::DemoSongMidi();
    int32_t status[5] = {};
    o.onFrame = [&](int frame) {
        const MidiEntries& midi = GetMidiPlayer().entries;
        if (frame == 30 && midi.GGS4AddListFromMemory && midi.GGS4Play) {
            midi.GGS4SetMasterVolume(-12);
            midi.GGS4AddListFromMemory(song.data(), static_cast<int>(song.size()), 1, 1);
            midi.GGS4Play(1, 1, 0, 0, 0);
        }
        if (frame == 60 && midi.GGS4GetPlayerStatus) midi.GGS4GetPlayerStatus(status, sizeof status);
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_FALSE(HasBox(r, NO_MIDI_BOX));
    EXPECT_EQ(MidiLibraryLoaded, 1);
    ASSERT_NE(GetMidiPlayer().entries.GGS4Play, nullptr);
    // Thirty frames of fake time, about half a second of the song.
    EXPECT_EQ(status[0], 1);
    EXPECT_NEAR(status[2], 500, 60);

    const std::vector<int16_t> mix = testsupport::ReadWaveLeft(o.audioOut);
    ASSERT_GT(mix.size(), static_cast<size_t>(platform::MIX_RATE));
    const size_t start = static_cast<size_t>(30 * platform::MIX_RATE / 60);
    int before = 0, after = 0;
    for (size_t i = 0; i + 2 * platform::MIX_RATE / 60 < start; ++i) before = std::max(before, std::abs(int{mix[i]}));
    for (size_t i = start + platform::MIX_RATE / 20; i < mix.size(); ++i) after = std::max(after, std::abs(int{mix[i]}));
    EXPECT_EQ(before, 0);
    EXPECT_GT(after, 300);

    // The run's end cleared the song list.
    int32_t info[9] = {};
    GetMidiPlayer().entries.GGS4GetSmfInformation(info, sizeof info, 1);
    EXPECT_EQ(info[1], 0);
}

TEST_F(MidiStartup, WithoutASoundFontTheGameSaysSoAndRunsOnWithoutMidi)
{
    platform::SetSoundFontSearchList({"/nonexistent/zorv-test.sf2"});
    testsupport::TempFolder game("midi-none");
    gamekit::WriteDemoGame(game.Path());
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 60;
    bool skipped = false;
    o.onFrame = [&](int frame) {
        // What a MIDI BGM's caller does: an empty entry is skipped.
        if (frame == 30) skipped = GetMidiPlayer().entries.GGS4Play == nullptr;
    };
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(HasBox(r, NO_MIDI_BOX));
    EXPECT_EQ(MidiLibraryLoaded, 0);
    EXPECT_TRUE(skipped);
    EXPECT_GE(r.frameCount, 60);
}

TEST_F(MidiStartup, WithoutMidiModeNothingLoadsAndNothingIsShown)
{
    platform::SetSoundFontSearchList({"/nonexistent/zorv-test.sf2"});
    testsupport::TempFolder game("midi-off");
    gamekit::DemoGameOptions options;
    options.writeMidi = false;
    gamekit::WriteDemoGame(game.Path(), options);
    testdriver::DriverOptions o;
    o.gameFolder = game.Str();
    o.frames = 20;
    const auto r = testdriver::RunGameHeadless(o);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_FALSE(HasBox(r, NO_MIDI_BOX));
    EXPECT_EQ(MidiLibraryLoaded, 1);
    EXPECT_EQ(GetMidiPlayer().entries.GGS4OpenDevice, nullptr);
    EXPECT_EQ(GetMidiPlayer().entries.GGS4Play, nullptr);
    EXPECT_FALSE(platform::IsMidiSynthLoaded());
}

} // namespace
