/*
 * Plays entry `index` of the SE list through the main sound manager, but only when the index is
 * not negative and that entry's first string is not empty.
 */
#include "sound/system_se.h"

#include "data/database.h"
#include "sound/sound_manager.h"

namespace {
constexpr int32_t SE_LIST_TYPE = 3;
constexpr int SOUND_SE = 2;
} // namespace

void PlaySystemSe(int32_t index)
{
    if (index < 0) return;
    if (SystemDatabase.GetString(SE_LIST_TYPE, index, 0).empty()) return;
    MainSoundManager.Play(SOUND_SE, index, 0, 0, -1);
}
