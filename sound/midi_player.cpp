// Placeholder: see the header.
#include "sound/midi_player.h"

MidiPlayer& GetMidiPlayer()
{
    static MidiPlayer player;
    return player;
}
