/*
 * Keeps the MIDI library's entry table in one process-wide MidiPlayer. Start fills the table from
 * the platform synth's functions, or leaves it empty when the synth does not load. Each wrapper
 * and reader below calls an entry only when that entry is set, so MIDI without a loaded synth
 * stays silent. Unload empties the table before the synth is dropped.
 */
#include "sound/midi_player.h"

#include "platform/midi_synth.h"

namespace {

MidiEntries LoadedEntries()
{
    MidiEntries e;
    e.GGS4OpenDevice = platform::MidiOpenDevice;
    e.GGS4Play = platform::MidiPlay;
    e.GGS4Stop = platform::MidiStop;
    e.GGS4Pause = platform::MidiPause;
    e.GGS4Restart = platform::MidiRestart;
    e.GGS4SetMasterTempo = platform::MidiSetMasterTempo;
    e.GGS4SetMasterVolume = platform::MidiSetMasterVolume;
    e.GGS4GetPlayerStatus = platform::MidiGetPlayerStatus;
    e.GGS4AddListFromMemory = platform::MidiAddListFromMemory;
    e.GGS4DeleteListItem = platform::MidiDeleteListItem;
    e.GGS4ClearList = platform::MidiClearList;
    e.GGS4GetSmfInformation = platform::MidiGetSmfInformation;
    return e;
}

} // namespace

bool MidiPlayer::Start()
{
    if (!platform::LoadMidiSynth()) {
        // Cleared again, so a second Start that fails after a successful one leaves no entries
        // pointing into the dropped synth.
        entries = {};
        return false;
    }
    entries = LoadedEntries();
    return true;
}

void MidiPlayer::Stop()
{
    if (entries.GGS4Stop) entries.GGS4Stop(0);
}

void MidiPlayer::ClearList()
{
    if (entries.GGS4ClearList) entries.GGS4ClearList();
}

void MidiPlayer::Unload()
{
    // The entries are emptied first, so no caller reaches the synth's functions once it is
    // unloaded.
    entries = {};
    platform::UnloadMidiSynth();
}

MidiPlayer& GetMidiPlayer()
{
    static MidiPlayer player;
    return player;
}

int MidiPlayer::PlayerPositionMs() const
{
    if (!entries.GGS4GetPlayerStatus) return 0;
    // Eight 32-bit words (32 bytes) are passed together with their size; a negative return leaves
    // the result at 0.
    int32_t words[8] = {};
    if (entries.GGS4GetPlayerStatus(words, static_cast<int>(sizeof words)) < 0) return 0;
    return words[2];
}

int MidiPlayer::SmfLengthMs(int entry) const
{
    if (!entries.GGS4GetSmfInformation) return 0;
    int32_t words[8] = {};
    if (entries.GGS4GetSmfInformation(words, static_cast<int>(sizeof words), entry) < 0) return 0;
    return words[1];
}
