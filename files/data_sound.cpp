/*
 * Reads a whole data file, with no size cap, and passes its bytes to the mixer.
 */
#include "files/data_sound.h"

#include "files/data_file.h"
#include "platform/sound.h"

#include <utility>

int LoadMusicFile(std::string_view dataPath)
{
    auto bytes = ReadWholeDataFile(dataPath);
    if (!bytes) return -1;
    return platform::LoadSoundFromBytes(std::move(*bytes), true);
}
