// Placeholder: see the header.
#include "sound/sound_manager.h"

#include <cstdint>

#include "core/startup.h"

void SoundManager::Play(int type, int index, int fade, int start, int option)
{
    playCalls.push_back({type, index, fade, start, option});
}

int SoundManager::PlayByName(int type, const std::string& name, int fadeTime, int loop, int volume, int frequency, int start)
{
    playByNameCalls.push_back({type, name, fadeTime, loop, volume, frequency, start});
    if (type == 0 || type == 1) volumePercent[static_cast<size_t>(type)] = volume;
    return playByNameResult;
}

void SoundManager::LoadByName(int type, int row, const std::string& name)
{
    if (type < 0 || type > 2) return;
    int handle = static_cast<int>(loadedByName.size()) + 1;
    loadedByName[DataFolderName + name] = handle;
    handles[static_cast<size_t>(type)][row] = handle;
}

void SoundManager::SetFrequencyPercent(int type, int percent)
{
    if (type == 0) {
        bgmFrequency = percent;
        if (bgmIsMidi) midiMasterTempo = percent * 0.01;
        else appliedBgmFrequency = static_cast<int>(static_cast<int64_t>(percent) * bgmBaseFrequency / 100);
    } else if (type == 1) {
        bgsFrequency = percent;
        appliedBgsFrequency = static_cast<int>(static_cast<int64_t>(percent) * bgsBaseFrequency / 100);
    }
}

void SoundManager::ReleaseSounds(bool) {}
void SoundManager::StopSe(int) {}
void SoundManager::Update() {}
void SoundManager::SizeSlotTables() {}
