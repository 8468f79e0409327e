/*
 * Plays background music, background sounds and sound effects from the system database's three
 * sound types, and keeps their platform handles, fades and MIDI list entries. Play hands a row to
 * PlayBgm, PlayBgs or PlaySe. These load the row through LoadByIndex, move the playing handle into
 * the previous slot and set the fade counters. Update then steps the volumes along those fades,
 * releases what has faded out, and plays or frees queued effects. PlayByName registers a named
 * file in a ring of spare rows at the end of each type, loading it through shared name caches.
 * Current indices, names and master volumes live in a record reached through GetSoundStateFields:
 * either a hook's record or this file's own.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/error_message.h"
#include "core/game_ini.h"
#include "core/startup.h"
#include "data/basic_game_data.h"
#include "data/database.h"
#include "files/data_file.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "sound/midi_player.h"
#include "sound/sound_platform.h"

namespace {

// The platform's result for a failed load or a failed duplicate; 0, by contrast, marks an empty
// slot in the handle tables.
constexpr int NO_HANDLE = -1;
// The data version up to which volumes are percents on the platform's
// scale and the MIDI volume mapping is the older one.
constexpr int OLD_VOLUME_DATA_VERSION = 210;

// The record used when no hook is set; it starts with no music or sound playing (-1) and full
// master volumes (100).
struct OwnStateRecord {
    int32_t currentBgmIndex = -1, currentBgsIndex = -1;
    int32_t bgmMasterVolume = 100, bgsMasterVolume = 100, seMasterVolume = 100;
    std::string currentBgmName, currentBgsName;
    int32_t currentBgmVolume = 0, currentBgmTempo = 0, currentBgmLoopMs = 0;
    int32_t currentBgsVolume = 0, currentBgsFrequency = 0, currentBgsLoopMs = 0;
};

SoundStateFields OwnStateFields()
{
    // One static record for the whole run, so every call made without a hook hands out pointers to
    // the same fields.
    static OwnStateRecord r;
    return {&r.currentBgmIndex,  &r.currentBgsIndex,  &r.bgmMasterVolume,  &r.bgsMasterVolume,     &r.seMasterVolume,
            &r.currentBgmName,   &r.currentBgsName,   &r.currentBgmVolume, &r.currentBgmTempo,     &r.currentBgmLoopMs,
            &r.currentBgsVolume, &r.currentBgsFrequency, &r.currentBgsLoopMs};
}

SoundStateHook& StateHook()
{
    static SoundStateHook hook = nullptr;
    return hook;
}

SoundPlatformCalls& P() { return GetSoundPlatform(); }
const MidiEntries& Midi() { return GetMidiPlayer().entries; }

int ClampToInt(int64_t v)
{
    // Keeps 64-bit products, such as a frequency times a percent, inside the int range.
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()));
}
int TruncToInt(double v)
{
    // NaN fails v == v and gives 0; any other value is clamped to the int range before the cast,
    // which would otherwise be undefined for values out of range.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}
// v x master / 100, without overflow.
int Scaled(int v, int master) { return ClampToInt(int64_t{v} * master / 100); }

// Sound types 0 to 2 are the system database's types 1 to 3. Item 0 of a row is its file name;
// items 1 to 3 are read here as the volume, the tempo or frequency percent, and the loop point in
// ms (a key shift for MIDI).
int RowCount(int type) { return SystemDatabase.GetDataCount(type + 1); }
int Item(int type, int n, int item) { return SystemDatabase.GetNumber(type + 1, n, item); }
std::string ItemName(int type, int n) { return SystemDatabase.GetString(type + 1, n, 0); }
// A database value of 0 is read as 100 percent.
int Or100(int v) { return v == 0 ? 100 : v; }
// Rows from this index up are the spare rows that PlayByName fills; a negative start counts as 0.
int SpareBase(int type) { return std::max(0, SoundSpareStart[static_cast<size_t>(type)]); }

// SEandBGM 3 allows both music and effects, 2 only music, 1 only effects; any other value allows
// neither.
bool MusicAllowed() { return SEandBGM == 2 || SEandBGM == 3; }
bool EffectsAllowed() { return SEandBGM == 1 || SEandBGM == 3; }

bool Contains(const std::string& s, const char* a, const char* b)
{
    return s.find(a) != std::string::npos || s.find(b) != std::string::npos;
}

// ".mid" or ".MID" starting at one of the last five characters.
bool IsMidiPath(const std::string& path)
{
    const size_t n = path.size();
    // Example: for "a.mid" (5 characters) the check 5 back reads "a.mi" and the check 4 back reads
    // ".mid", which matches. "b.midi" matches 5 back, so one character may follow the extension.
    for (size_t back : {size_t{5}, size_t{4}}) {
        if (n < back) continue;
        const std::string part = path.substr(n - back, 4);
        if (part == ".mid" || part == ".MID") return true;
    }
    return false;
}

// A name from a script or the database is read only below the data folder.
std::optional<std::vector<uint8_t>> ReadSoundFile(const std::string& name, const std::string& path)
{
    // An empty or refused name gives no bytes, and the callers report that as a missing file.
    if (name.empty() || !IsSafeRelativePath(name)) return std::nullopt;
    return ReadWholeDataFile(path);
}

int LoadImage(const std::vector<uint8_t>& bytes)
{
    return P().LoadSoundFromFileImage(bytes.data(), static_cast<int64_t>(bytes.size()), 3, -1);
}

void ReportLoadError(std::string_view text, std::string_view third)
{
    ShowErrorMessage(GetSystemMessage("音声ファイル読み込みエラー"), text, third);
}

// The platform made no sound of a file's bytes (an unknown or damaged
// format, a channel count it refuses): said as an empty music entry is.
void ReportUndecodable(std::string_view name, std::string_view third)
{
    ShowErrorMessage(GetSystemMessage("サウンドデータを正常に読み込めませんでした"), name, third);
}

int FrequencyOf(const std::map<int, int>& base, int h, int percent)
{
    auto it = base.find(h);
    // A handle with no recorded base frequency gives 0 Hz. Example: 44100 Hz at 150 percent gives
    // 66150.
    const int64_t hz = it == base.end() ? 0 : it->second;
    return ClampToInt(hz * percent / 100);
}

// Decimal integer: blanks skipped, an optional sign, digits up to the
// first other character; no digits give 0.
int ParseNumber(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t v = 0;
    // The value stops growing at 2^32, so a long run of digits cannot overflow before the final
    // clamp. Examples: " -12x" gives -12 and "+" gives 0.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t{1} << 32);
    return ClampToInt(negative ? -v : v);
}

} // namespace

SoundSharedState& GetSoundShared()
{
    static SoundSharedState state;
    return state;
}
// The game's objects are built during static initialisation and reach the
// shared state through GetSoundShared; this name serves the code that runs
// later.
SoundSharedState& SoundShared = GetSoundShared();

// Assigning a fresh value keeps the same object that SoundShared and GetSoundShared refer to.
void ResetSoundSharedState() { SoundShared = SoundSharedState(); }

void SetSoundStateHook(SoundStateHook hook) { StateHook() = hook; }

// Every reader goes through this call, so setting a hook redirects all current indices, names and
// master volumes to the hook's record.
SoundStateFields GetSoundStateFields() { return StateHook() ? StateHook()() : OwnStateFields(); }

// ---- lifetime ----

SoundManager::SoundManager()
{
    for (auto& cache : GetSoundShared().SoundNameCache) cache.clear();
}

bool SoundManager::SizeSlotTables()
{
    const int rows = RowCount(SOUND_BGM);
    // Room for every BGM row plus 20 more, or 19 entries when the database has no rows; 30 rows
    // give 50. LoadByName and PreloadMidi grow the table when a row lies beyond its end.
    midiFlags.assign(static_cast<size_t>((rows <= 0 ? -1 : rows) + 20), 0);
    volumeScale = 2.5;
    return true;
}

bool SoundManager::Reset()
{
    // SizeSlotTables sets the scale to 2.5, so the scale that Update chose is saved before the
    // call and restored after it.
    const double scale = volumeScale;
    SizeSlotTables();
    volumeScale = scale;
    ReleaseSounds(true);
    previousBgmHandle = previousBgsHandle = currentBgmHandle = currentBgsHandle = 0;
    // A fade counter of -1 is idle: UpdateBgm and UpdateBgs do nothing until a play starts a new
    // fade.
    bgmFadeFramesLeft = bgsFadeFramesLeft = bgmFadeDuration = bgsFadeDuration = -1;
    bgmVolume = bgsVolume = bgmTempo = bgsFrequency = 100;
    // The next Play reads the MIDI rows again through PreloadMidi.
    midiPrepared = false;
    currentBgmIsMidi = false;
    for (auto& cache : GetSoundShared().SoundNameCache) cache.clear();
    seEntries.clear();
    byNameSeHandles.clear();
    return true;
}

int SoundManager::HandleAt(int type, int index) const
{
    // Gives 0 for a type outside 0 to 2 and for a row with no loaded handle; the lookup adds no
    // entry.
    if (type < 0 || type > 2) return 0;
    const auto& table = soundHandles[static_cast<size_t>(type)];
    auto it = table.find(index);
    return it == table.end() ? 0 : it->second;
}

int SoundManager::PlatformVolume(int64_t level) const
{
    // Example: level 100 gives 250 at scale 2.5 and 100 at scale 1.0; level 120 at scale 2.5 gives
    // 300, which is clamped to 255.
    return std::clamp(TruncToInt(static_cast<double>(level) * volumeScale), 0, 255);
}

void SoundManager::SetMidiVolume(double value)
{
    int m = TruncToInt(value);
    // Older data halves zero and negative values (-100 becomes -50). Newer data halves only the
    // part below -110, so -130 becomes -120 and -127 becomes -119.
    if (BasicGameData.DataVersion() <= OLD_VOLUME_DATA_VERSION) {
        if (m <= 0) m /= 2;
    } else if (m < -110) {
        m -= (m + 110) / 2;
    }
    if (Midi().GGS4SetMasterVolume) Midi().GGS4SetMasterVolume(m);
}

// ---- play ----

void SoundManager::Play(int type, int index, int fade, int start, int channel)
{
    if (type < 0 || type > 2) return;
    SoundStateFields f = GetSoundStateFields();
    // With music switched off, the requested index is still recorded (unless it is below -1), so
    // the state fields keep that index although nothing plays.
    if (type != SOUND_SE && !MusicAllowed()) {
        if (index > -2) *(type == SOUND_BGM ? f.currentBgmIndex : f.currentBgsIndex) = index;
        return;
    }
    if (type == SOUND_SE && !EffectsAllowed()) return;
    // 65535 is treated as -1, a stop.
    if (index == 65535) index = -1;
    // The MIDI rows are read on the first play after a reset, before any BGM row is looked up in
    // midiFlags.
    if (!midiPrepared) PreloadMidi();
    // For BGM and BGS the fade is held at 0 or more; for effects the same argument is passed on
    // unclamped, as a delay.
    if (type == SOUND_BGM) PlayBgm(index, std::max(fade, 0), start);
    else if (type == SOUND_BGS) PlayBgs(index, std::max(fade, 0), start);
    else PlaySe(index, fade, channel);
}

void SoundManager::PlayBgm(int n, int fade, int start)
{
    SoundStateFields f = GetSoundStateFields();
    int32_t& current = *f.currentBgmIndex;
    const int master = *f.bgmMasterVolume;
    // Asking for the same row again neither reloads nor fades it. Only a non-zero start restarts
    // it from that position in ms, and the base volume is read again from the database.
    if (n == current) {
        if (n < 0) return;
        if (start != 0) {
            if (currentBgmIsMidi) {
                if (Midi().GGS4Stop) Midi().GGS4Stop(0);
                if (Midi().GGS4Play) Midi().GGS4Play(1, midiListId, start, 0, 0);
            } else {
                P().StopSoundHandle(currentBgmHandle);
                P().SeekSound(start, currentBgmHandle);
                P().PlaySoundHandle(currentBgmHandle, 3, 0);
            }
        }
        GetSoundShared().CurrentBgmBaseVolume = Or100(Item(SOUND_BGM, n, 1));
        return;
    }
    // The handle that was fading out is dropped now, with its volume set to 0 first. The exception
    // is the handle of the row asked for, which is kept for the new play.
    if (previousBgmHandle != 0 && previousBgmHandle != HandleAt(SOUND_BGM, n)) {
        P().SetSoundVolume(0, previousBgmHandle);
        ReleaseSound(SOUND_BGM, previousBgmHandle);
    }
    // At this point currentBgmIsMidi still describes the playing music. A MIDI that was fading out
    // behind non-MIDI music is stopped now, because the previous slot is about to be overwritten
    // and would no longer track it.
    if (previousBgmIsMidi && !currentBgmIsMidi && Midi().GGS4Stop) Midi().GGS4Stop(0);
    // The playing music becomes the one that fades out; UpdateBgm lowers it from bgmFadeOutVolume.
    previousBgmIsMidi = currentBgmIsMidi;
    previousBgmHandle = currentBgmHandle;
    if (n == -1) {
        currentBgmIsMidi = false;
        bgmFadeOutVolume = bgmVolume;
        bgmVolume = 0;
        if (fade == 0) {
            // With no fade, the handle is freed at once, but only for rows below the spare base,
            // because a spare row's handle comes from the name cache.
            if (current < SpareBase(SOUND_BGM) && currentBgmHandle != 0) P().ReleaseSoundHandle(currentBgmHandle);
            if (current >= 0) {
                if (currentBgmHandle != 0) baseFrequency[currentBgmHandle] = 0;
                soundHandles[SOUND_BGM][current] = 0;
            }
        }
        current = -1;
        currentBgmHandle = 0;
        // The counter starts at fade + 1, and UpdateBgm steps it down by FrameStep to 0, which is
        // the last step. A fade of 0 runs at 1, then at 0.
        bgmFadeFramesLeft = bgmFadeDuration = fade + 1;
        bgmFadeInFrom = 0;
        f.currentBgmName->clear();
        return;
    }
    current = n;
    // An index below -1 is stored as the current index, but nothing is loaded or played.
    if (n < -1) return;
    // midiFlags holds 1 for a MIDI row, -1 for a MIDI file that PreloadMidi found missing, and 0
    // for the rest; a row beyond the table counts as 0.
    const int flag = static_cast<size_t>(n) < midiFlags.size() ? midiFlags[static_cast<size_t>(n)] : 0;
    if (flag == 1) {
        // Without the library, the row is recorded as current but stays silent.
        if (MidiLibraryLoaded == 0) return;
        currentBgmIsMidi = true;
        currentBgmHandle = 0;
        bgmFadeOutVolume = bgmVolume;
        // The synth starts silent at -127, and UpdateBgm raises it along the fade-in.
        if (Midi().GGS4SetMasterVolume) Midi().GGS4SetMasterVolume(-127);
        bgmTempo = Or100(Item(SOUND_BGM, n, 2));
        if (Midi().GGS4SetMasterTempo) Midi().GGS4SetMasterTempo(static_cast<float>(bgmTempo * 0.01));
        const int v = Or100(Item(SOUND_BGM, n, 1));
        bgmVolume = Scaled(v, master);
        GetSoundShared().CurrentBgmBaseVolume = v;
        bgmFadeInFrom = 0;
        bgmFadeFramesLeft = bgmFadeDuration = fade + 1;
        // For MIDI, item 3 is a key shift, held to 24 semitones either way.
        const int shift = std::clamp(Item(SOUND_BGM, n, 3), -24, 24);
        // List entries are the row plus one, as PreloadMidi and LoadByName add them. The id is
        // kept so that a later restart plays the same entry.
        midiListId = n + 1;
        if (Midi().GGS4Play) Midi().GGS4Play(1, n + 1, start, 0, shift);
        // A volume of 0 leaves the synth paused; UpdateBgm resumes it once the volume is raised
        // above 0.
        if (bgmVolume != 0) {
            GetSoundShared().MidiPaused = false;
        } else {
            if (Midi().GGS4Pause) Midi().GGS4Pause();
            GetSoundShared().MidiPaused = true;
        }
        *f.currentBgmName = ItemName(SOUND_BGM, n);
        *f.currentBgmVolume = v;
        *f.currentBgmTempo = bgmTempo;
        *f.currentBgmLoopMs = 0;
        return;
    }
    // A MIDI row whose file was missing at preload plays nothing.
    if (flag == -1) return;
    currentBgmIsMidi = false;
    // Only the name-cache entry goes unless the BGS list holds the sound.
    if (previousBgmHandle != 0) ReleaseSound(SOUND_BGS, previousBgmHandle);
    if (!LoadByIndex(SOUND_BGM, n)) {
        bgmFadeFramesLeft = bgmFadeDuration = fade + 1;
        // When the load fails, the fade still runs, and the raw database volume (not scaled by the
        // master) is recorded.
        bgmVolume = Item(SOUND_BGM, n, 1);
        *f.currentBgmVolume = bgmVolume;
        *f.currentBgmTempo = bgmTempo;
        *f.currentBgmLoopMs = Item(SOUND_BGM, n, 3);
        return;
    }
    const int h = HandleAt(SOUND_BGM, n);
    // LoadByIndex returned true without giving a handle, as it does for a spare row that
    // PlayByName never filled. This is reported, and the music is silenced.
    if (h == 0) {
        ShowErrorMessage(GetSystemMessage("サウンドデータを正常に読み込めませんでした"), ItemName(SOUND_BGM, n), "");
        current = -1;
        bgmFadeOutVolume = bgmVolume;
        bgmVolume = 0;
        currentBgmHandle = 0;
        bgmFadeInFrom = 0;
        GetSoundShared().CurrentBgmBaseVolume = 0;
        f.currentBgmName->clear();
        return;
    }
    currentBgmHandle = h;
    bgmFadeOutVolume = bgmVolume;
    const int v = Or100(Item(SOUND_BGM, n, 1));
    bgmVolume = Scaled(v, master);
    GetSoundShared().CurrentBgmBaseVolume = v;
    bgmFadeInFrom = 0;
    bgmFadeFramesLeft = bgmFadeDuration = fade + 1;
    // A non-zero item 3 sets the loop return point in ms. Without it, the LOOPSTART and LOOPLENGTH
    // tags read at load time give the return and jump samples; without tags, the loop returns to 0
    // ms.
    const int loopMs = Item(SOUND_BGM, n, 3);
    if (loopMs != 0) {
        P().SetSoundLoopReturnMs(loopMs, h);
    } else {
        auto s = loopStartSample.find(h);
        if (s != loopStartSample.end()) P().SetSoundLoopReturnSample(s->second, h);
        else P().SetSoundLoopReturnMs(0, h);
        auto e = loopEndSample.find(h);
        if (e != loopEndSample.end()) P().SetSoundLoopJumpSample(e->second, h);
    }
    const int p = Item(SOUND_BGM, n, 2);
    // Item 2 is a percent of the file's own frequency: 44100 Hz at 80 gives 35280. A value of 0 or
    // less passes -1 and counts as tempo 100.
    if (p > 0) {
        P().SetSoundFrequency(FrequencyOf(baseFrequency, h, p), h);
        bgmTempo = p;
    } else {
        P().SetSoundFrequency(-1, h);
        bgmTempo = 100;
    }
    // A new handle starts at volume 0 and UpdateBgm fades it in. The handle that is already fading
    // out keeps its level and is only restarted when start asks for it.
    if (previousBgmHandle != h) P().SetSoundVolume(0, h);
    if (start >= 1) {
        P().SeekSound(start, h);
        P().PlaySoundHandle(h, 3, 0);
    } else if (previousBgmHandle != h) {
        P().PlaySoundHandle(h, 3, 1);
    }
    *f.currentBgmName = ItemName(SOUND_BGM, n);
    *f.currentBgmVolume = v;
    *f.currentBgmTempo = bgmTempo;
    *f.currentBgmLoopMs = loopMs;
}

void SoundManager::PlayBgs(int n, int fade, int start)
{
    SoundStateFields f = GetSoundStateFields();
    int32_t& current = *f.currentBgsIndex;
    // Unlike BGM, asking for the current row again does nothing, even with a start position.
    if (n == current) return;
    const int target = n < 0 ? 0 : HandleAt(SOUND_BGS, n);
    if (previousBgsHandle != 0 && previousBgsHandle != target) {
        P().SetSoundVolume(0, previousBgsHandle);
        ReleaseSound(SOUND_BGS, previousBgsHandle);
    }
    previousBgsHandle = currentBgsHandle;
    // Leaves no BGS playing: the current one fades out over fade + 1 steps, and the base volume
    // takes the recorded row volume.
    auto silence = [&] {
        current = -1;
        bgsFadeOutVolume = bgsVolume;
        bgsVolume = 0;
        currentBgsHandle = 0;
        bgsFadeFramesLeft = bgsFadeDuration = fade + 1;
        bgsFadeInFrom = 0;
        GetSoundShared().CurrentBgsBaseVolume = *f.currentBgsVolume;
        f.currentBgsName->clear();
    };
    if (n == -1) {
        bgsFadeOutVolume = bgsVolume;
        bgsVolume = 0;
        if (fade == 0) {
            if (current < SpareBase(SOUND_BGS) && currentBgsHandle != 0) P().ReleaseSoundHandle(currentBgsHandle);
            if (current >= 0) soundHandles[SOUND_BGS][current] = 0;
        }
        current = -1;
        currentBgsHandle = 0;
        bgsFadeFramesLeft = bgsFadeDuration = fade + 1;
        bgsFadeInFrom = 0;
        f.currentBgsName->clear();
        return;
    }
    if (n < -1) {
        silence();
        return;
    }
    if (!LoadByIndex(SOUND_BGS, n)) {
        bgsFadeFramesLeft = bgsFadeDuration = fade + 1;
        bgsVolume = Item(SOUND_BGS, n, 1);
        *f.currentBgsVolume = bgsVolume;
        *f.currentBgsFrequency = bgsFrequency;
        *f.currentBgsLoopMs = Item(SOUND_BGS, n, 3);
        return;
    }
    const int h = HandleAt(SOUND_BGS, n);
    if (h == 0) {
        silence();
        return;
    }
    current = n;
    currentBgsHandle = h;
    bgsFadeOutVolume = bgsVolume;
    const int v = Or100(Item(SOUND_BGS, n, 1));
    // Never below 1, whereas for BGM a scaled 0 stays 0.
    bgsVolume = std::max(1, Scaled(v, *f.bgsMasterVolume));
    bgsFadeInFrom = 0;
    bgsFadeFramesLeft = bgsFadeDuration = fade + 1;
    GetSoundShared().CurrentBgsBaseVolume = v;
    const int loopMs = Item(SOUND_BGS, n, 3);
    if (loopMs != 0) {
        P().SetSoundLoopReturnMs(loopMs, h);
    } else {
        auto s = loopStartSample.find(h);
        if (s != loopStartSample.end()) P().SetSoundLoopReturnSample(s->second, h);
        else P().SetSoundLoopReturnMs(0, h);
    }
    const int p = Item(SOUND_BGS, n, 2);
    // A negative percent is applied here, while BGM takes only positive ones.
    if (p != 0) {
        bgsFrequency = p;
        P().SetSoundFrequency(FrequencyOf(baseFrequency, h, p), h);
    } else {
        bgsFrequency = 100;
        P().SetSoundFrequency(-1, h);
    }
    if (start >= 1) {
        P().SeekSound(start, h);
        P().PlaySoundHandle(h, 3, 0);
    } else {
        P().PlaySoundHandle(h, 3, 1);
    }
    // Every BGS is started first and set to volume 0 afterwards, so UpdateBgs fades it in from
    // silence.
    P().SetSoundVolume(0, h);
    *f.currentBgsName = ItemName(SOUND_BGS, n);
    *f.currentBgsVolume = Item(SOUND_BGS, n, 1);
    *f.currentBgsFrequency = bgsFrequency;
    *f.currentBgsLoopMs = loopMs;
}

// ---- sound effects ----

void SoundManager::PlaySe(int n, int delay, int channel)
{
    const int master = *GetSoundStateFields().seMasterVolume;
    // A master volume of 0 or less mutes every effect, and stop requests are skipped as well.
    if (master <= 0) return;
    if (n >= 0) LoadByIndex(SOUND_SE, n);
    if (n == -1) {
        // A stop happens at once for delay 0. Otherwise it is queued as an entry with handle -1,
        // which UpdateSe carries out when its delay runs out.
        if (delay == 0) StopSe(channel);
        else seEntries.push_back({-1, delay, channel});
        return;
    }
    if (n < -1) return;
    const int h = HandleAt(SOUND_SE, n);
    // Channel 0 plays the row's loaded handle itself. Any other channel, -1 included, gets a
    // duplicate, which is released when it ends or is stopped.
    const int voice = channel == 0 ? h : P().DuplicateSound(h, 1);
    if (voice == NO_HANDLE) return;
    seEntries.push_back({voice, delay, channel});
    const int v = Item(SOUND_SE, n, 1);
    // An item 1 of 0 means the master volume itself. Otherwise the volume is v × master / 100, at
    // least 1: master 80 and v 50 give 40, which is 100 on the platform at scale 2.5.
    const int volume = v != 0 ? std::max(1, Scaled(v, master)) : master;
    P().SetSoundVolume(PlatformVolume(volume), voice);
    const int p = Item(SOUND_SE, n, 2);
    P().SetSoundFrequency(p != 0 ? FrequencyOf(baseFrequency, h, p) : -1, voice);
}

void SoundManager::UpdateSe()
{
    // An entry's delay is the number of frames still to wait when positive, 0 when due, and -1
    // once playing. FrameStep counts it down, so 5 with a step of 2 goes 3, 1, 0.
    for (auto it = seEntries.begin(); it != seEntries.end();) {
        if (it->delay == 0) {
            if (it->handle == -1) {
                // Later entries wait for the next frame.
                StopSe(it->channel);
                // StopSe erases entries from seEntries, which leaves this loop's iterator invalid,
                // so the pass ends here.
                return;
            }
            P().PlaySoundHandle(it->handle, 1, 1);
            it->delay = -1;
            ++it;
        } else if (it->delay > 0) {
            it->delay = std::max(0, it->delay - FrameStep);
            ++it;
        } else if (P().IsSoundPlaying(it->handle) <= 0) {
            const SeEntry done = *it;
            it = seEntries.erase(it);
            // A channel-0 entry holds the row's own handle, which is released through ReleaseSound
            // so that its table slot and name-cache entry go with it; a duplicate is simply freed.
            if (done.channel == 0) ReleaseSound(SOUND_SE, done.handle);
            else P().ReleaseSoundHandle(done.handle);
        } else {
            ++it;
        }
    }
}

void SoundManager::StopSe(int channel)
{
    for (auto it = seEntries.begin(); it != seEntries.end();) {
        // Channel -1 stops every channel; any other value stops only its own entries, so entries
        // queued on channel -1 are reached only by a stop of -1.
        if (channel != -1 && it->channel != channel) {
            ++it;
            continue;
        }
        if (it->handle != -1) {
            P().StopSoundHandle(it->handle);
            if (it->channel != 0) P().ReleaseSoundHandle(it->handle);
        }
        it = seEntries.erase(it);
    }
    // Only a stop of channel 0 or -1 also stops every loaded effect in the table, and the by-name
    // effects still sounding from rows that were overwritten.
    if (channel != 0 && channel != -1) return;
    const int rows = RowCount(SOUND_SE);
    for (const auto& [i, h] : soundHandles[SOUND_SE])
        if (i >= 0 && i < rows && h != 0) P().StopSoundHandle(h);
    for (int h : byNameSeHandles)
        if (P().IsSoundPlaying(h) != 0) P().StopSoundHandle(h);
    byNameSeHandles.clear();
}

void PlaySystemSe(int index)
{
    // Rows without a file name are skipped without an error. Channel -1 gives the effect its own
    // duplicate voice.
    if (index < 0 || ItemName(SOUND_SE, index).empty()) return;
    MainSoundManager.Play(SOUND_SE, index, 0, 0, -1);
}

void StartSpareSoundRows()
{
    for (int type = 0; type < 3; ++type) {
        // The last SPARE_SOUND_ROWS rows of each type become the ring that PlayByName writes; a
        // type with fewer rows starts its ring at row 0.
        SoundSpareStart[static_cast<size_t>(type)] = std::max(0, RowCount(type) - SPARE_SOUND_ROWS);
        SoundSpareUsed[static_cast<size_t>(type)] = 0;
    }
}

// ---- the per-frame update ----

void SoundManager::Update()
{
    // The scale is chosen on each call: 1.0 for data up to version 210 and 2.5 after it, so a
    // level of 100 reaches 250 of the platform's 255.
    volumeScale = BasicGameData.DataVersion() <= OLD_VOLUME_DATA_VERSION ? 1.0 : 2.5;
    UpdateBgm();
    UpdateBgs();
    UpdateSe();
}

void SoundManager::UpdateBgm()
{
    if (bgmFadeFramesLeft == -1) return;
    SoundStateFields f = GetSoundStateFields();
    const int r = bgmFadeFramesLeft;
    // T is kept at 1 or more so the ratios below never divide by 0. r counts down from T to 0, and
    // r / T is the part of the fade still to go.
    const int T = std::max(1, bgmFadeDuration);
    const double left = static_cast<double>(r) / T;
    // The music fading out follows r / T: volume 100 at T 10 and r 5 gives 50.
    const int out = TruncToInt(left * bgmFadeOutVolume);
    auto midiFadeOut = [&] {
        // MIDI fades in the synth's scale: (volume - 110) × 1.27 at the start, falling by 127 by
        // the end. From volume 100 that runs from -12.7 down to -139.7, which SetMidiVolume then
        // remaps.
        SetMidiVolume((bgmFadeOutVolume - 110) * 1.27 - static_cast<double>(T - r) * 127 / T);
        if (r == 0 && Midi().GGS4Stop) Midi().GGS4Stop(0);
    };
    // No music is current, so only the previous music fades; a non-MIDI one is stopped on the last
    // step.
    if (*f.currentBgmIndex == -1) {
        if (previousBgmIsMidi) {
            midiFadeOut();
        } else if (previousBgmHandle != 0) {
            P().SetSoundVolume(PlatformVolume(out), previousBgmHandle);
            if (r == 0) P().StopSoundHandle(previousBgmHandle);
        }
    } else {
        if (previousBgmIsMidi) {
            // Only a MIDI followed by non-MIDI music is faded out; from MIDI to MIDI the synth's
            // volume follows the new entry alone.
            if (!currentBgmIsMidi) midiFadeOut();
        } else {
            // A handle that is resumed is neither faded out nor released later.
            if (previousBgmHandle == currentBgmHandle) previousBgmHandle = 0;
            if (previousBgmHandle != 0) P().SetSoundVolume(PlatformVolume(out), previousBgmHandle);
        }
        // The fade-in blends from bgmFadeInFrom to bgmVolume: from 40 to 100 with T 10 and r 5
        // gives 50 + 20 = 70.
        const int64_t fadeInPart = int64_t{bgmFadeInFrom} * r / T;
        if (currentBgmIsMidi) {
            // On the last step, a MIDI at volume 0, or with master volume 0, is paused; the pause
            // is lifted as soon as the volume is non-zero again.
            if (r == 0 && (bgmVolume == 0 || *f.bgmMasterVolume == 0)) {
                if (!GetSoundShared().MidiPaused) {
                    if (Midi().GGS4Pause) Midi().GGS4Pause();
                    GetSoundShared().MidiPaused = true;
                }
            } else {
                if (GetSoundShared().MidiPaused && bgmVolume != 0) {
                    GetSoundShared().MidiPaused = false;
                    if (Midi().GGS4Restart) Midi().GGS4Restart();
                }
                // The same curve in the synth's scale: level 100 gives -12.7, truncated to -12.
                SetMidiVolume((static_cast<double>(T - r) / T * bgmVolume + static_cast<double>(fadeInPart) - 110) * 1.27);
            }
        } else if (currentBgmHandle != 0) {
            const int64_t in = TruncToInt(static_cast<double>(T - r) / T * bgmVolume) + fadeInPart;
            P().SetSoundVolume(PlatformVolume(in), currentBgmHandle);
        }
    }
    // The music that faded out is released only on the last step, after its final volume was set.
    if (previousBgmHandle != 0 && r == 0) {
        ReleaseSound(SOUND_BGM, previousBgmHandle);
        previousBgmHandle = 0;
    }
    // A positive r steps down but never past 0, so the last step, with r = 0, always runs once;
    // after it the counter goes idle at -1.
    bgmFadeFramesLeft = r > 0 ? std::max(0, r - FrameStep) : -1;
}

void SoundManager::UpdateBgs()
{
    if (bgsFadeFramesLeft == -1) return;
    const int r = bgsFadeFramesLeft;
    const int T = std::max(1, bgsFadeDuration);
    if (previousBgsHandle == currentBgsHandle) previousBgsHandle = 0;
    if (previousBgsHandle != 0)
        P().SetSoundVolume(PlatformVolume(TruncToInt(static_cast<double>(r) / T * bgsFadeOutVolume)), previousBgsHandle);
    if (currentBgsHandle != 0) {
        const int64_t in = TruncToInt(static_cast<double>(T - r) / T * bgsVolume) + int64_t{bgsFadeInFrom} * r / T;
        P().SetSoundVolume(PlatformVolume(in), currentBgsHandle);
    }
    // ReleaseSound returns at once for handle 0, so this also runs when nothing was fading out.
    if (r == 0) {
        ReleaseSound(SOUND_BGS, previousBgsHandle);
        previousBgsHandle = 0;
    }
    bgsFadeFramesLeft = r > 0 ? std::max(0, r - FrameStep) : -1;
}

// ---- loading and releasing ----

bool SoundManager::LoadByIndex(int type, int n)
{
    // True means there is nothing more to do: for -1, for sound kinds switched off, for spare rows
    // (whose handles come from PlayByName), for a row already loaded and after a load. False means
    // nothing was loaded: for MIDI BGM rows, which the library plays, for other negative rows and
    // after each reported error.
    if (n == -1) return true;
    if (type < 0 || type > 2) return false;
    if (type != SOUND_SE && !MusicAllowed()) return true;
    if (type == SOUND_SE && !EffectsAllowed()) return true;
    if (type == SOUND_BGM && n >= 0 && static_cast<size_t>(n) < midiFlags.size() &&
        midiFlags[static_cast<size_t>(n)] == 1)
        return false;
    if (n >= SpareBase(type)) return true;
    if (n < 0) return false;
    P().IgnoreSoundLoopTags(type == SOUND_SE ? 1 : 0);
    P().ChooseSoundStorage(type == SOUND_SE ? 0 : 2);
    if (HandleAt(type, n) != 0) return true;
    const std::string name = ItemName(type, n);
    auto bytes = ReadSoundFile(name, DataFolderPath + name);
    if (!bytes) {
        const std::string text =
            name.empty() ? FormatSystemMessage("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d のファイル名を読み込もうとしましたが空欄です。ファイル名を設定してください。",
                                               type + 1, n)
                         : FormatSystemMessage("ｼｽﾃﾑDBﾀｲﾌﾟ%d-%d:%s が見つかりません", type + 1, n, name);
        ReportLoadError(text, FormatProcessingPoint());
        return false;
    }
    // Here any ".mid" anywhere in the name is refused for BGS and effects.
    if (type != SOUND_BGM && Contains(name, ".mid", ".MID")) {
        ShowErrorMessage(GetSystemMessage(type == SOUND_BGS ? "音声ファイル読み込みエラー  BGSにMIDIが設定されています"
                                                            : "音声ファイル読み込みエラー　SEにMIDIが設定されています"),
                         name, FormatProcessingPoint());
        return false;
    }
    const int h = LoadImage(*bytes);
    if (h == NO_HANDLE) {
        ReportUndecodable(name, FormatProcessingPoint());
        return false;
    }
    soundHandles[static_cast<size_t>(type)][n] = h;
    // The file's own frequency is kept so that percent changes scale from it.
    baseFrequency[h] = P().GetSoundFrequency(h);
    // Loop tags are read only for the music types.
    if (type != SOUND_SE) ReadLoopTags(h, bytes->data(), static_cast<int64_t>(bytes->size()));
    return true;
}

void SoundManager::LoadByName(int type, int s, const std::string& name)
{
    if (type < 0 || type > 2) return;
    const std::string path = DataFolderName + name;
    // The cache index is type / 2, so types 0 and 1 share one cache keyed by path, and type 2 has
    // its own.
    auto& cache = GetSoundShared().SoundNameCache[static_cast<size_t>(type / 2)];
    const bool midi = type != SOUND_SE && IsMidiPath(path);
    // The row's MIDI flag is written even when the file is already cached, growing midiFlags when
    // the row lies beyond its end.
    if (type == SOUND_BGM && s >= 0) {
        if (static_cast<size_t>(s) >= midiFlags.size()) midiFlags.resize(static_cast<size_t>(s) + 1, 0);
        midiFlags[static_cast<size_t>(s)] = midi ? 1 : 0;
    }
    // A cached non-MIDI path is not loaded again; a MIDI file is always read and added to the list
    // again.
    if (!midi && cache.count(path)) return;
    // An image extension only brings a warning; the load still goes on.
    if (Contains(path, ".png", ".PNG") || Contains(path, ".jpg", ".JPG"))
        ShowErrorMessage(GetSystemMessage("音声ファイル読み込みエラー　強制終了の可能性があります"),
                         FormatSystemMessage("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」は画像ファイルの可能性があります", path), FormatProcessingPoint());
    auto bytes = ReadSoundFile(name, path);
    if (!bytes) {
        ReportLoadError(FormatSystemMessage("ｻｳﾝﾄﾞ:ﾌｧｲﾙ「%s」が見つかりません\n", path), "");
        return;
    }
    P().IgnoreSoundLoopTags(type == SOUND_SE ? 1 : 0);
    P().ChooseSoundStorage(type == SOUND_SE ? 0 : 2);
    // A MIDI file becomes MIDI list entry s + 1 and gets no handle or cache entry.
    if (type == SOUND_BGM && midi) {
        if (Midi().GGS4AddListFromMemory)
            Midi().GGS4AddListFromMemory(bytes->data(), static_cast<int>(bytes->size()), 1, s + 1);
        return;
    }
    // A non-MIDI file in a BGM row deletes the row's MIDI list entry, which an earlier MIDI file
    // in that row may have left.
    if (type == SOUND_BGM && Midi().GGS4DeleteListItem) Midi().GGS4DeleteListItem(s + 1);
    const int h = LoadImage(*bytes);
    if (h == NO_HANDLE) {
        // A music's play reports the entry left empty itself.
        if (type != SOUND_BGM) ReportUndecodable(name, "");
        return;
    }
    cache[path] = h;
    baseFrequency[h] = P().GetSoundFrequency(h);
    if (type == SOUND_BGM) ReadLoopTags(h, bytes->data(), static_cast<int64_t>(bytes->size()));
}

LoopTagPoints FindLoopTags(const uint8_t* image, int64_t length)
{
    LoopTagPoints points;
    if (!image || length <= 0) return points;
    // Digits accumulate in 32 bits and stop at the first character that is not a digit.
    auto digits = [&](int64_t from) {
        uint32_t v = 0;
        for (int64_t q = from; q < length && image[q] >= '0' && image[q] <= '9'; ++q) v = v * 10u + (image[q] - '0');
        return v;
    };
    auto tagAt = [&](int64_t p, const char* tag) {
        const auto n = static_cast<int64_t>(std::strlen(tag));
        return p + n <= length && std::memcmp(image + p, tag, static_cast<size_t>(n)) == 0;
    };
    uint32_t start = 0, loopLength = 0;
    // Tags must start within the first LOOP_TAG_WINDOW bytes, but their digits may run past it; a
    // later tag overrides an earlier one.
    const int64_t window = std::min<int64_t>(length, LOOP_TAG_WINDOW);
    for (int64_t p = 0; p < window; ++p) {
        if (image[p] != 'L') continue;
        if (tagAt(p, "LOOPSTART=")) start = digits(p + 10);
        if (tagAt(p, "LOOPLENGTH=")) loopLength = digits(p + 11);
    }
    if (start != 0) points.start = static_cast<int>(start);
    // The end is start + length: LOOPSTART=44100 and LOOPLENGTH=88200 give 44100 and 132300. A
    // value of 0 leaves that point unset.
    if (loopLength != 0) points.end = static_cast<int>(start + loopLength);
    return points;
}

void SoundManager::ReadLoopTags(int h, const uint8_t* image, int64_t length)
{
    const LoopTagPoints points = FindLoopTags(image, length);
    // An unset point leaves in place any point stored earlier for the same handle.
    if (points.start != 0) loopStartSample[h] = points.start;
    if (points.end != 0) loopEndSample[h] = points.end;
}

void SoundManager::ReleaseSound(int type, int h)
{
    if (h == 0 || type < 0 || type > 2) return;
    // The BGM or BGS that is playing is never released through this call.
    if ((type == SOUND_BGM && h == currentBgmHandle) || (type == SOUND_BGS && h == currentBgsHandle)) return;
    const int rows = RowCount(type);
    for (auto& [i, held] : soundHandles[static_cast<size_t>(type)]) {
        // Only the first slot within the type's rows that holds h is cleared, and the handle is
        // stopped and freed at that point.
        if (i < 0 || i >= rows || held != h) continue;
        baseFrequency[h] = 0;
        held = 0;
        P().StopSoundHandle(h);
        P().ReleaseSoundHandle(h);
        break;
    }
    // The name-cache entry holding h is erased even when no table slot held it; the handle is not
    // freed by this step.
    auto& cache = GetSoundShared().SoundNameCache[static_cast<size_t>(type / 2)];
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->second == h) {
            cache.erase(it);
            break;
        }
    }
}

bool SoundManager::UnloadByIndex(int type, int n)
{
    if (n < 0 || type < 0 || type > 2) return false;
    const int h = HandleAt(type, n);
    // A handle playing as the current BGM or BGS, under any type, is kept, and false is returned.
    if (h == 0 || h == currentBgmHandle || h == currentBgsHandle) return false;
    P().StopSoundHandle(h);
    P().ReleaseSoundHandle(h);
    baseFrequency[h] = 0;
    soundHandles[static_cast<size_t>(type)][n] = 0;
    // A spare row's file is also dropped from its name cache, and the cached handle is stopped and
    // freed.
    if (n >= SpareBase(type)) {
        auto& cache = GetSoundShared().SoundNameCache[static_cast<size_t>(type / 2)];
        auto it = cache.find(DataFolderName + ItemName(type, n));
        if (it != cache.end()) {
            P().StopSoundHandle(it->second);
            P().ReleaseSoundHandle(it->second);
            cache.erase(it);
        }
    }
    return true;
}

bool SoundManager::ReleaseSounds(bool all)
{
    for (int t = 0; t < 3; ++t) {
        const int rows = RowCount(t);
        auto& cache = GetSoundShared().SoundNameCache[static_cast<size_t>(t / 2)];
        for (auto& [i, h] : soundHandles[static_cast<size_t>(t)]) {
            if (i < 0 || i >= rows || h == 0) continue;
            // Without all, handles still playing and effects still queued in seEntries are kept.
            if (!all) {
                if (P().IsSoundPlaying(h) != 0) continue;
                if (t == SOUND_SE && std::any_of(seEntries.begin(), seEntries.end(),
                                                 [h = h](const SeEntry& e) { return e.handle == h; }))
                    continue;
            }
            P().ReleaseSoundHandle(h);
            baseFrequency[h] = 0;
            std::erase_if(cache, [h = h](const auto& entry) { return entry.second == h; });
            h = 0;
        }
    }
    // With all, ReleaseAllSounds is called as well and both name caches are emptied.
    if (all) {
        P().ReleaseAllSounds();
        for (auto& cache : GetSoundShared().SoundNameCache) cache.clear();
    }
    return true;
}

// ---- MIDI entries ----

void SoundManager::PreloadMidi()
{
    if (midiFlags.empty()) SizeSlotTables();
    const int base = SpareBase(SOUND_BGM);
    // Only rows below the spare base are read; spare rows get their MIDI flag from LoadByName.
    for (int i = 0; i < base; ++i) {
        const std::string name = ItemName(SOUND_BGM, i);
        const std::string path = DataFolderName + name;
        if (!IsMidiPath(path)) continue;
        if (static_cast<size_t>(i) >= midiFlags.size()) midiFlags.resize(static_cast<size_t>(i) + 1, 0);
        auto bytes = ReadSoundFile(name, path);
        if (!bytes) {
            ShowErrorMessage(GetSystemMessage("MIDI読み込みエラー"),
                             FormatSystemMessage("[初期化]MIDIファイル Type%d-%d:%s が見つかりません\n", 1, i, name), "");
            // The flag -1 makes PlayBgm skip the row without trying to load it again.
            midiFlags[static_cast<size_t>(i)] = -1;
            continue;
        }
        if (MidiLibraryLoaded != 0 && Midi().GGS4AddListFromMemory)
            Midi().GGS4AddListFromMemory(bytes->data(), static_cast<int>(bytes->size()), 1, i + 1);
        // The flag is set even without the library; PlayBgm then keeps such a row silent.
        midiFlags[static_cast<size_t>(i)] = 1;
    }
    midiPrepared = true;
}

// ---- play by name ----

int SoundManager::PlayByName(int type, int fade, int loopValue, int volume, int tempo, int start, const std::string& rawName)
{
    // "INITIALIZE" stops BGM and BGS without a fade, stops the MIDI synth and resets the manager.
    if (rawName == "INITIALIZE") {
        Play(SOUND_BGM, -1, 0, 0, -1);
        Play(SOUND_BGS, -1, 0, 0, -1);
        if (Midi().GGS4Stop) Midi().GGS4Stop(0);
        Reset();
        return PLAY_BY_NAME_DONE;
    }
    if (type < 0 || type > 2) return -1;
    GetSoundShared().LastByNameVolume = volume;
    const size_t t = static_cast<size_t>(type);
    // s is the next spare row in the ring; the database grows to hold it when the type has fewer
    // rows.
    const int s = SpareBase(type) + SoundSpareUsed[t];
    if (RowCount(type) <= s) SystemDatabase.SetDataCount(type + 1, s + 1);
    std::string name = rawName;
    std::erase(name, '\r');
    const size_t first = name.find('\n');
    // After CR is removed, the name is read as lines: the file name, then an optional volume,
    // tempo and loop value, each replacing its argument. For example, "town.ogg\n80\n120" gives
    // volume 80 and tempo 120 and keeps loopValue. An empty name, or a name of 0 or 1 character
    // before the first line break, gives -1.
    if (name.empty() || first == 0 || first == 1) return -1;
    const std::string fileName = name.substr(0, first);
    if (first != std::string::npos) {
        const size_t second = name.find('\n', first + 1);
        if (second == std::string::npos) {
            volume = ParseNumber(std::string_view(name).substr(first + 1));
        } else {
            volume = ParseNumber(std::string_view(name).substr(first + 1, second - first - 1));
            const size_t third = name.find('\n', second + 1);
            if (third == std::string::npos) {
                tempo = ParseNumber(std::string_view(name).substr(second + 1));
            } else {
                tempo = ParseNumber(std::string_view(name).substr(second + 1, third - second - 1));
                loopValue = ParseNumber(std::string_view(name).substr(third + 1));
            }
        }
    }
    GetSoundShared().LastByNameVolume = volume;
    const std::string path = DataFolderName + fileName;
    auto& cache = GetSoundShared().SoundNameCache[t / 2];
    // A non-zero start first drops the path from both caches and frees its handle, so LoadByName
    // reads the file afresh.
    if (start != 0) {
        for (auto& c : GetSoundShared().SoundNameCache) {
            auto it = c.find(path);
            if (it == c.end()) continue;
            P().ReleaseSoundHandle(it->second);
            c.erase(it);
        }
    }
    LoadByName(type, s, fileName);
    // The cached handle, or 0 when the file was not loaded or is MIDI.
    const int h = cache.try_emplace(path, 0).first->second;
    SoundStateFields f = GetSoundStateFields();
    // The retune below fades over fade + 1 frames, at least 1.
    const int n = std::max(1, fade + 1);
    // A MIDI BGM is matched by file name; other BGM is matched by handle.
    const bool sameBgm = type == SOUND_BGM && (currentBgmIsMidi ? fileName == *f.currentBgmName
                                                                 : h != 0 && h == currentBgmHandle);
    if (sameBgm) {
        // Retuning the playing music: it fades from its present volume to the new one over n
        // frames.
        bgmFadeInFrom = bgmFadeOutVolume = bgmVolume;
        bgmFadeFramesLeft = bgmFadeDuration = n;
        bgmVolume = Scaled(volume, *f.bgmMasterVolume);
        bgmTempo = tempo;
        if (currentBgmIsMidi) {
            if (Midi().GGS4SetMasterTempo) Midi().GGS4SetMasterTempo(static_cast<float>(tempo * 0.01));
            if (start != 0) {
                if (Midi().GGS4Stop) Midi().GGS4Stop(0);
                if (Midi().GGS4Play) Midi().GGS4Play(1, midiListId, start, 0, 0);
            }
        } else {
            if (start != 0) {
                P().StopSoundHandle(currentBgmHandle);
                P().SeekSound(start, currentBgmHandle);
                P().PlaySoundHandle(currentBgmHandle, 3, 0);
            }
            P().SetSoundFrequency(FrequencyOf(baseFrequency, currentBgmHandle, tempo), currentBgmHandle);
        }
        *f.currentBgmVolume = bgmVolume;
        *f.currentBgmTempo = bgmTempo;
        return PLAY_BY_NAME_DONE;
    }
    if (type == SOUND_BGS && h == currentBgsHandle) {
        bgsFadeInFrom = bgsFadeOutVolume = bgsVolume;
        bgsFadeFramesLeft = bgsFadeDuration = n;
        bgsVolume = Scaled(volume, *f.bgsMasterVolume);
        bgsFrequency = tempo;
        P().SetSoundFrequency(FrequencyOf(baseFrequency, currentBgsHandle, tempo), currentBgsHandle);
        *f.currentBgsVolume = bgsVolume;
        *f.currentBgsFrequency = bgsFrequency;
        return PLAY_BY_NAME_DONE;
    }
    auto& table = soundHandles[t];
    if (type == SOUND_SE) {
        // If the row's old effect is still sounding, its handle is remembered so that StopSe can
        // stop it after the row points elsewhere.
        const int before = HandleAt(SOUND_SE, s);
        if (P().IsSoundPlaying(before) != 0 &&
            std::find(byNameSeHandles.begin(), byNameSeHandles.end(), before) == byNameSeHandles.end())
            byNameSeHandles.push_back(before);
    }
    table[s] = h;
    SystemDatabase.SetString(type + 1, s, 0, fileName);
    const int values[3] = {volume, tempo, loopValue};
    // Items 1 to 3 (1 to 2 for effects) take the volume, tempo and loop value, but only where the
    // item's code lies between 1000 and 1999.
    for (int k = 1; k <= (type == SOUND_SE ? 2 : 3); ++k) {
        const int code = SystemDatabase.GetItemCode(type + 1, k);
        if (code >= 1000 && code <= 1999) SystemDatabase.SetNumber(type + 1, s, k, values[k - 1]);
    }
    // The ring's row at (used + 9) mod SPARE_SOUND_ROWS has its file name emptied before the ring
    // moves on.
    SystemDatabase.SetString(type + 1, SpareBase(type) + (SoundSpareUsed[t] + 9) % SPARE_SOUND_ROWS, 0, "");
    SoundSpareUsed[t] = (SoundSpareUsed[t] + 1) % SPARE_SOUND_ROWS;
    // A new sound is only registered in row s here and is not started; s is returned.
    return s;
}

// ---- what other parts change ----

void SoundManager::SetVolumePercent(int type, int percent)
{
    SoundStateFields f = GetSoundStateFields();
    if (type == SOUND_BGM) {
        bgmFadeInFrom = bgmVolume;
        bgmVolume = Scaled(percent, *f.bgmMasterVolume);
        // The base volume is kept so that SetMasterVolume can rescale it later.
        GetSoundShared().CurrentBgmBaseVolume = percent;
        *f.currentBgmVolume = percent;
        // With no fade running, the change fades in over 3 frames; a fade already running just
        // takes the new target.
        if (bgmFadeFramesLeft < 0) bgmFadeFramesLeft = bgmFadeDuration = 3;
    } else if (type == SOUND_BGS) {
        bgsFadeInFrom = bgsVolume;
        bgsVolume = Scaled(percent, *f.bgsMasterVolume);
        GetSoundShared().CurrentBgsBaseVolume = percent;
        *f.currentBgsVolume = percent;
        if (bgsFadeFramesLeft < 0) bgsFadeFramesLeft = bgsFadeDuration = 3;
    }
}

void SoundManager::SetMasterVolume(int type, int master)
{
    SoundStateFields f = GetSoundStateFields();
    master = std::max(master, 0);
    if (type == SOUND_BGM) {
        *f.bgmMasterVolume = master;
        bgmVolume = Scaled(GetSoundShared().CurrentBgmBaseVolume, master);
        // With no fade running, a one-step fade at r = 0 applies the new level on the next update.
        // Example: base 80 at master 50 gives 40.
        if (bgmFadeFramesLeft < 0) {
            bgmFadeDuration = 1;
            bgmFadeFramesLeft = 0;
        }
    } else if (type == SOUND_BGS) {
        *f.bgsMasterVolume = master;
        bgsVolume = Scaled(GetSoundShared().CurrentBgsBaseVolume, master);
        if (bgsFadeFramesLeft < 0) {
            bgsFadeDuration = 1;
            bgsFadeFramesLeft = 0;
        }
    }
}

void SoundManager::ApplyVolumeWithoutFade(int type)
{
    SoundStateFields f = GetSoundStateFields();
    if (type == SOUND_BGM) {
        // Even a running fade is cut short: with T = 1 and r = 0, the next update sets bgmVolume
        // exactly, because bgmFadeInFrom × 0 adds nothing.
        bgmFadeDuration = 1;
        bgmFadeFramesLeft = 0;
        bgmVolume = Scaled(GetSoundShared().CurrentBgmBaseVolume, *f.bgmMasterVolume);
        *f.currentBgmVolume = GetSoundShared().CurrentBgmBaseVolume;
    } else if (type == SOUND_BGS) {
        bgsFadeDuration = 1;
        bgsFadeFramesLeft = 0;
        bgsVolume = Scaled(GetSoundShared().CurrentBgsBaseVolume, *f.bgsMasterVolume);
        *f.currentBgsVolume = GetSoundShared().CurrentBgsBaseVolume;
    }
}

void SoundManager::SetFrequencyPercent(int type, int percent)
{
    if (type == SOUND_BGM) {
        bgmTempo = percent;
        // MIDI takes the percent as a tempo, 120 becoming 1.2; sampled music takes it as a share
        // of its base frequency.
        if (currentBgmIsMidi) {
            if (Midi().GGS4SetMasterTempo) Midi().GGS4SetMasterTempo(static_cast<float>(percent * 0.01));
        } else {
            P().SetSoundFrequency(FrequencyOf(baseFrequency, currentBgmHandle, percent), currentBgmHandle);
        }
    } else if (type == SOUND_BGS) {
        bgsFrequency = percent;
        P().SetSoundFrequency(FrequencyOf(baseFrequency, currentBgsHandle, percent), currentBgsHandle);
    }
}

int SoundManager::GetPositionMs(int type) const
{
    // Effects, and a MIDI BGM (which has no handle), give 0.
    const int h = type == SOUND_BGM ? currentBgmHandle : type == SOUND_BGS ? currentBgsHandle : 0;
    return h == 0 ? 0 : ClampToInt(P().GetSoundPositionMs(h));
}

int SoundManager::GetLengthMs(int type) const
{
    const int h = type == SOUND_BGM ? currentBgmHandle : type == SOUND_BGS ? currentBgsHandle : 0;
    return h == 0 ? 0 : ClampToInt(P().GetSoundLengthMs(h));
}
