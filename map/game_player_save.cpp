/*
 * Writes and reads the hero's save block. The order is: the base character record, a follower
 * count and each follower's record, the inStep and trailChanged bytes, the step trail, then the
 * pixel trail as a count and x/y pairs. ReadSave follows the same order and returns false at the
 * first failed read. Version-138-and-later saves carry the pixel trails; older ones end after the
 * step trail.
 */
#include "map/game_player.h"

#include <algorithm>
#include <cstdint>

#include "data/save_buffer.h"
#include "map/character_save.h"

namespace {

// A follower as the hero makes its own, for a block that held fewer.
Game_Character FreshFollower(size_t index)
{
    Game_Character follower;
    follower.id = -3 - static_cast<int32_t>(index);
    follower.isFollower = 1;
    follower.passThrough = 1;
    return follower;
}

bool ReadInts(SaveBuffer& in, std::vector<int32_t>& values)
{
    // Stops at the first failed read; later entries keep the zeros from assign.
    for (int32_t& v : values)
        if (!in.ReadInt32(v)) return false;
    return true;
}

} // namespace

bool Game_Player::WriteSave(SaveBuffer& out) const
{
    // The base record comes first; ReadSave reads it first too.
    Game_Character::WriteSave(out);
    out.WriteInt32(static_cast<int32_t>(followers.size()));
    for (const Game_Character& follower : followers) follower.WriteSave(out);
    out.WriteInt8(inStep);
    out.WriteInt8(trailChanged);
    out.WriteInt32(static_cast<int32_t>(trail.size()));
    for (int32_t d : trail) out.WriteInt32(d);
    // The two pixel trails grow and shrink together; a pair is written for
    // each entry of the shorter, so the count always matches the pairs.
    const size_t pairs = std::min(heroPixelTrailX.size(), heroPixelTrailY.size());
    out.WriteInt32(static_cast<int32_t>(pairs));
    for (size_t i = 0; i < pairs; ++i) {
        out.WriteInt32(heroPixelTrailX[i]);
        out.WriteInt32(heroPixelTrailY[i]);
    }
    return true;
}

bool Game_Player::ReadSave(SaveBuffer& in)
{
    if (!Game_Character::ReadSave(in)) return false;
    int32_t f = 0;
    if (!in.ReadInt32(f) || !in.CountFits(f, MIN_CHARACTER_RECORD_BYTES)) return false;
    // Five followers are kept whatever count the block gives.
    followers.resize(FOLLOWER_COUNT);
    Game_Character dropped;
    for (int32_t i = 0; i < f; ++i) {
        // Records past the fifth are read into a scratch character and discarded, so the position
        // still reaches the trail data.
        Game_Character& into = i < FOLLOWER_COUNT ? followers[static_cast<size_t>(i)] : dropped;
        if (!into.ReadSave(in)) return false;
    }
    // For example, a block of 3 followers gets fresh followers at slots 3 and 4, with ids -6 and
    // -7.
    for (size_t i = static_cast<size_t>(f); i < followers.size(); ++i) followers[i] = FreshFollower(i);
    if (!in.ReadInt8(inStep) || !in.ReadInt8(trailChanged)) return false;
    int32_t t = 0;
    if (!in.ReadInt32(t) || !in.CountFits(t, 4)) return false;
    trail.assign(static_cast<size_t>(t), 0);
    if (!ReadInts(in, trail)) return false;
    // Pre-138 saves end here, and the pixel trails keep what they held before the read.
    if (in.Version < 138) return true;
    int32_t p = 0;
    if (!in.ReadInt32(p) || !in.CountFits(p, 8)) return false;
    heroPixelTrailX.assign(static_cast<size_t>(p), 0);
    heroPixelTrailY.assign(static_cast<size_t>(p), 0);
    for (size_t i = 0; i < static_cast<size_t>(p); ++i)
        if (!in.ReadInt32(heroPixelTrailX[i]) || !in.ReadInt32(heroPixelTrailY[i])) return false;
    return true;
}
