/*
 * Plays checked MIDI songs through one FluidSynth synth and player, held in a MidiLibrary that is
 * never destroyed. LoadMidiSynth must succeed before the other calls act. MidiAddListFromMemory
 * stores songs by id, MidiPlay builds a fresh player for one, and MidiOpenDevice registers Render
 * as a mixer stream. Render runs on the mixer's thread under the library mutex, so main-thread
 * changes to the synth, player or mute flag take that lock. Transport and status calls first call
 * PumpAudioSink.
 */
#include "platform/midi_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <fluidsynth.h>

#include "platform/audio_device.h"
#include "platform/log.h"
#include "platform/midi_file.h"
#include "platform/sound.h"

namespace platform {
namespace {

// Key shifts skip this zero-based channel, so drum notes keep their keys.
constexpr int MIDI_DRUM_CHANNEL = 9;
constexpr int MAX_KEY_SHIFT = 24;
// The number of 32-bit words in the status records written by WriteWords.
constexpr int STATUS_WORDS = 9;
// The master volume's unit (see MidiSetMasterVolume).
constexpr int MIDI_SILENT_VOLUME = -127;
constexpr int MIDI_HALVED_BELOW = -110;
constexpr double MIDI_FULL_PERCENT = 110.0;
constexpr double MIDI_STEPS_PER_PERCENT = 1.27;

// The playing song is held by a shared pointer, so it stays referenced after MidiDeleteListItem or
// MidiClearList drops it from the list.
struct Song {
    std::vector<uint8_t> synthBytes;
    MidiFileInfo info;
};
using SongPtr = std::shared_ptr<const Song>;

// What the player's event callback reads; it runs while the synth renders.
struct KeyShift {
    fluid_synth_t* synth = nullptr;
    int semitones = 0;
};

struct MidiLibrary {
    // The mixer's thread renders under it; the main thread takes it to
    // touch the synth or the player (FluidSynth forbids deleting a player
    // while its synth renders).
    std::mutex lock;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    KeyShift shift;
    bool muted = false;
    // A player that has not rendered yet still reports tick 0, not the
    // tick it was started at.
    bool awaitingFirstRender = false;
    int64_t startTick = 0;

    // Main thread only.
    std::map<int, SongPtr> songs;
    SongPtr playing;
    int playingId = 0;
    int state = 0;  // 0 stopped, 1 playing, 2 paused
    double tempo = 1.0;
    float gain = 1.0f;
    int stream = -1;
    std::vector<std::string> searchList;
};

MidiLibrary& Library()
{
    // Never destroyed: the mixer may still render while statics end.
    static MidiLibrary* library = new MidiLibrary;
    return *library;
}

void LogFromSynth(int level, const char* message, void*)
{
    if (level <= FLUID_WARN) LogLine(std::string("fluidsynth: ") + (message ? message : ""));
}

void RouteSynthLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN}) fluid_set_log_function(level, LogFromSynth, nullptr);
        for (int level : {FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
    });
}

// Passes events through unchanged unless a shift is set and the event is a note-off, note-on or
// key pressure outside the drum channel. For example, key 60 with +5 plays 65.
int ShiftKeys(void* data, fluid_midi_event_t* event)
{
    auto* shift = static_cast<KeyShift*>(data);
    const int type = fluid_midi_event_get_type(event);
    const bool keyed = type == 0x80 || type == 0x90 || type == 0xA0;
    if (shift->semitones == 0 || !keyed || fluid_midi_event_get_channel(event) == MIDI_DRUM_CHANNEL)
        return fluid_synth_handle_midi_event(shift->synth, event);
    const int key = fluid_midi_event_get_key(event);
    const int shifted = key + shift->semitones;
    // A note shifted off the keyboard is dropped, its note-off with it.
    if (shifted < 0 || shifted > 127) return FLUID_OK;
    // The event belongs to the song's track: put its key back for the next loop.
    fluid_midi_event_set_key(event, shifted);
    const int result = fluid_synth_handle_midi_event(shift->synth, event);
    fluid_midi_event_set_key(event, key);
    return result;
}

int64_t Render(float* out, int64_t frames)
{
    MidiLibrary& l = Library();
    std::lock_guard<std::mutex> guard(l.lock);
    if (!l.synth || frames <= 0) return 0;
    // Frames are capped so that n × 2 floats still fit in an int.
    const int n = static_cast<int>(std::min<int64_t>(frames, INT32_MAX / 2));
    // Renders interleaved stereo into one buffer: left at offset 0, right at offset 1, each with
    // stride 2.
    fluid_synth_write_float(l.synth, n, out, 0, 2, out, 1, 2);
    // Rendering still runs while muted, so the player keeps advancing in time.
    if (l.muted) std::fill(out, out + static_cast<ptrdiff_t>(n) * 2, 0.0f);
    l.awaitingFirstRender = false;
    return n;
}

// Under the lock.
void DeletePlayer(MidiLibrary& l)
{
    if (l.player) delete_fluid_player(l.player);
    l.player = nullptr;
    // Channel -1 means all channels; this silences notes the deleted player left sounding.
    if (l.synth) fluid_synth_all_notes_off(l.synth, -1);
}

void StopPlaying(MidiLibrary& l)
{
    {
        std::lock_guard<std::mutex> guard(l.lock);
        DeletePlayer(l);
    }
    l.playing.reset();
    l.playingId = 0;
    l.state = 0;
}

// Undoes the caller's steps: (percent - 110) x 1.27, halved below -110, or
// below 0 on the legacy curve. The percent then takes the mixer's own
// curve, so MIDI and sampled music at one volume setting sound alike.
float MidiVolumeGain(int volume)
{
    const bool legacy = UsesLegacyVolumeCurve();
    // Examples on the newer curve: volume 0 gives 110 percent, scaled to 275 and clamped to 255.
    // Volume -110 gives about 23.4 percent, scaled to 58.
    double steps = volume;
    if (legacy && volume <= 0) steps = 2.0 * volume;
    else if (!legacy && volume < MIDI_HALVED_BELOW) steps = 2.0 * volume - MIDI_HALVED_BELOW;
    const double percent = MIDI_FULL_PERCENT + steps / MIDI_STEPS_PER_PERCENT;
    const double scale = legacy ? 1.0 : 2.5;
    return SoundVolumeGain(static_cast<int>(std::clamp(percent * scale, 0.0, 255.0)));
}

void WriteWords(void* record, int size, const int32_t (&words)[STATUS_WORDS])
{
    // A larger record gets zeros after the nine words; a smaller one gets only their first bytes.
    std::memset(record, 0, static_cast<size_t>(size));
    std::memcpy(record, words, std::min(static_cast<size_t>(size), sizeof words));
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace

std::vector<std::string> DefaultSoundFontSearchList()
{
    std::vector<std::string> list;
    // A non-empty environment setting is tried first, then the fixed system paths in order.
    if (const char* chosen = std::getenv("ZORV_SOUNDFONT"); chosen && *chosen) list.emplace_back(chosen);
    for (const char* name : {"default-GM.sf2", "TimGM6mb.sf2", "FluidR3_GM.sf2"})
        list.push_back(std::string("/usr/share/sounds/sf2/") + name);
    return list;
}

void SetSoundFontSearchList(std::vector<std::string> paths) { Library().searchList = std::move(paths); }

bool LoadMidiSynth()
{
    MidiLibrary& l = Library();
    // A second load returns true and does nothing.
    if (l.synth) return true;
    RouteSynthLog();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return false;
    fluid_settings_setnum(settings, "synth.sample-rate", MIX_RATE);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    // Songs advance with the rendered samples, not the wall clock.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    bool loaded = false;
    // Uses the list from SetSoundFontSearchList if one was set; the first file that loads wins.
    const std::vector<std::string> list = l.searchList.empty() ? DefaultSoundFontSearchList() : l.searchList;
    for (const std::string& path : list) {
        if (synth && IsFile(path) && fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        LogLine("platform: no General MIDI SoundFont loads; MIDI stays silent");
        if (synth) delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return false;
    }
    // The synth is published under the lock only after a SoundFont has loaded, so Render sees
    // either none or a complete one.
    std::lock_guard<std::mutex> guard(l.lock);
    l.settings = settings;
    l.synth = synth;
    l.shift = {synth, 0};
    return true;
}

bool IsMidiSynthLoaded() { return Library().synth != nullptr; }

void UnloadMidiSynth()
{
    MidiLibrary& l = Library();
    // CloseMidiDevice closes the stream and deletes the player before the synth is deleted under
    // the lock.
    detail::CloseMidiDevice();
    {
        std::lock_guard<std::mutex> guard(l.lock);
        DeletePlayer(l);
        if (l.synth) delete_fluid_synth(l.synth);
        if (l.settings) delete_fluid_settings(l.settings);
        l.synth = nullptr;
        l.settings = nullptr;
        l.shift = {};
        l.muted = false;
    }
    l.songs.clear();
    l.playing.reset();
    l.playingId = 0;
    l.state = 0;
    l.tempo = 1.0;
    l.gain = 1.0f;
}

// The stream opens once, and later calls return 0; the arguments are ignored. The gain from an
// earlier MidiSetMasterVolume is applied here.
int MidiOpenDevice(int, int)
{
    MidiLibrary& l = Library();
    if (!l.synth) return -1;
    if (l.stream == -1) {
        l.stream = OpenAudioStream(Render);
        if (l.stream == -1) return -1;
        SetAudioStreamGain(l.stream, l.gain);
    }
    return 0;
}

int MidiAddListFromMemory(const void* image, int length, int, int id)
{
    MidiLibrary& l = Library();
    if (!l.synth || !image || length <= 0) return -1;
    const auto* bytes = static_cast<const uint8_t*>(image);
    auto song = std::make_shared<Song>();
    // A file that fails the check leaves any song already under id in place; one that passes
    // replaces it.
    if (!ReadMidiFile(bytes, static_cast<size_t>(length), song->info)) return -1;
    song->synthBytes = MidiFileForSynth(bytes, static_cast<size_t>(length), song->info);
    l.songs[id] = std::move(song);
    return 0;
}

int MidiDeleteListItem(int id)
{
    MidiLibrary& l = Library();
    if (!l.synth) return -1;
    return l.songs.erase(id) ? 0 : -1;
}

int MidiClearList()
{
    MidiLibrary& l = Library();
    l.songs.clear();
    detail::PumpAudioSink();
    StopPlaying(l);
    return 0;
}

int MidiPlay(int, int id, int startMs, int, int keyShift)
{
    MidiLibrary& l = Library();
    if (!l.synth) return -1;
    detail::PumpAudioSink();
    const auto it = l.songs.find(id);
    if (it == l.songs.end()) {
        StopPlaying(l);
        return -1;
    }
    const SongPtr song = it->second;
    // A negative start is treated as 0.
    int64_t tick = song->info.MsToTick(std::max(0, startMs));
    // A start past the end lands where the looping song would be.
    if (song->info.lengthTicks > 0) tick %= song->info.lengthTicks;
    else tick = 0;
    // The old player is deleted before the new one exists. If the new player fails, the library is
    // left stopped.
    StopPlaying(l);
    {
        std::lock_guard<std::mutex> guard(l.lock);
        l.shift.semitones = std::clamp(keyShift, -MAX_KEY_SHIFT, MAX_KEY_SHIFT);
        fluid_player_t* player = new_fluid_player(l.synth);
        if (!player) return -1;
        fluid_player_set_playback_callback(player, ShiftKeys, &l.shift);
        // -1 loops the song without end.
        fluid_player_set_loop(player, -1);
        fluid_player_set_tempo(player, FLUID_PLAYER_TEMPO_INTERNAL, l.tempo);
        if (fluid_player_add_mem(player, song->synthBytes.data(), song->synthBytes.size()) != FLUID_OK) {
            delete_fluid_player(player);
            return -1;
        }
        if (tick > 0) fluid_player_seek(player, static_cast<int>(std::min<int64_t>(tick, INT32_MAX)));
        fluid_player_play(player);
        l.player = player;
        // Until Render runs, status reports startTick instead of the player's tick.
        l.awaitingFirstRender = true;
        l.startTick = tick;
    }
    l.playing = song;
    l.playingId = id;
    l.state = 1;
    return 0;
}

int MidiStop(int)
{
    MidiLibrary& l = Library();
    if (!l.synth) return -1;
    detail::PumpAudioSink();
    StopPlaying(l);
    return 0;
}

int MidiPause()
{
    MidiLibrary& l = Library();
    if (!l.synth) return -1;
    // Pausing is a no-op returning 0 unless a song is playing; MidiRestart likewise needs the
    // paused state.
    if (l.state != 1) return 0;
    detail::PumpAudioSink();
    std::lock_guard<std::mutex> guard(l.lock);
    // The player keeps its tick when stopped and goes on from it.
    fluid_player_stop(l.player);
    fluid_synth_all_notes_off(l.synth, -1);
    l.state = 2;
    return 0;
}

int MidiRestart()
{
    MidiLibrary& l = Library();
    if (!l.synth) return -1;
    if (l.state != 2) return 0;
    detail::PumpAudioSink();
    std::lock_guard<std::mutex> guard(l.lock);
    fluid_player_play(l.player);
    l.state = 1;
    return 0;
}

int MidiSetMasterTempo(float tempo)
{
    MidiLibrary& l = Library();
    if (!l.synth) return -1;
    // NaN and non-positive values are rejected. The clamped tempo is stored even without a player,
    // so the next MidiPlay uses it.
    if (!(tempo > 0.0f)) return -1;
    l.tempo = std::clamp(static_cast<double>(tempo), 0.1, 10.0);
    detail::PumpAudioSink();
    std::lock_guard<std::mutex> guard(l.lock);
    if (l.player) fluid_player_set_tempo(l.player, FLUID_PLAYER_TEMPO_INTERNAL, l.tempo);
    return 0;
}

int MidiSetMasterVolume(int volume)
{
    MidiLibrary& l = Library();
    if (!l.synth) return -1;
    // At -127 or below the gain is 0, and Render also zeros its output.
    const bool muted = volume <= MIDI_SILENT_VOLUME;
    l.gain = muted ? 0.0f : MidiVolumeGain(volume);
    detail::PumpAudioSink();
    {
        std::lock_guard<std::mutex> guard(l.lock);
        l.muted = muted;
    }
    // Without a stream, MidiOpenDevice applies the stored gain when it opens one.
    if (l.stream != -1) SetAudioStreamGain(l.stream, l.gain);
    return 0;
}

int MidiGetPlayerStatus(void* record, int size)
{
    MidiLibrary& l = Library();
    if (!l.synth || !record || size <= 0) return -1;
    detail::PumpAudioSink();
    int32_t words[STATUS_WORDS] = {};
    words[0] = l.state;
    // Word 0 is the state, word 2 the position in ms, and word 3 the song id; the rest stay zero.
    if (l.state != 0 && l.playing) {
        int64_t tick = 0;
        {
            std::lock_guard<std::mutex> guard(l.lock);
            tick = l.awaitingFirstRender ? l.startTick : (l.player ? fluid_player_get_current_tick(l.player) : 0);
        }
        words[2] = static_cast<int32_t>(std::clamp<double>(l.playing->info.TickToMs(tick), 0.0, INT32_MAX));
        words[3] = l.playingId;
    }
    WriteWords(record, size, words);
    return 0;
}

int MidiGetSmfInformation(void* record, int size, int id)
{
    MidiLibrary& l = Library();
    if (!l.synth || !record || size <= 0) return -1;
    int32_t words[STATUS_WORDS] = {};
    const auto it = l.songs.find(id);
    // Word 1 is the length in ms. An unknown id still gets a zeroed record, but the call returns
    // -1.
    if (it != l.songs.end()) words[1] = static_cast<int32_t>(std::min<int64_t>(it->second->info.LengthMs(), INT32_MAX));
    WriteWords(record, size, words);
    return it != l.songs.end() ? 0 : -1;
}

namespace detail {

// The synth and the song list stay loaded, so a later MidiOpenDevice and MidiPlay can play again.
void CloseMidiDevice()
{
    MidiLibrary& l = Library();
    if (l.stream != -1) CloseAudioStream(l.stream);
    l.stream = -1;
    {
        std::lock_guard<std::mutex> guard(l.lock);
        DeletePlayer(l);
    }
    l.playing.reset();
    l.playingId = 0;
    l.state = 0;
}

} // namespace detail
} // namespace platform
