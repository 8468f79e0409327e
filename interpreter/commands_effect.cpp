// The effect command (290): image effects on a range of pictures, effects
// on one character, the zoom of the map view, and the mask layer. The
// handler only decodes the command and sets the state that the pictures,
// characters and map run frame by frame; it always completes at once.
// Every operand is read once (a random operand would otherwise give two
// values).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "interpreter/game_interpreter.h"
#include "map/game_character.h"
#include "map/game_event.h"
#include "map/game_map.h"
#include "map/game_player.h"
#include "picture/game_screen_picture.h"
#include "picture/game_system_state.h"
#include "picture/mask_screen.h"
#include "picture/picture_effect_range.h"
#include "text/text_codes.h"

namespace {

// Arg(1) holds the family in its low 4 bits and the kind in the next 8. For example, 0x51 gives
// family 1 (a character) and kind 5 (fixed cell).
enum Family { PICTURES = 0, CHARACTER = 1, MAP_ZOOM = 2, MASK = 3 };

// Kinds 50 and 51 take their graphic from the command's first text; the others take only operands.
enum CharacterKind {
    CHAR_FLASH = 0,
    CHAR_SHAKE = 1,
    CHAR_BLINK = 2,
    CHAR_BLINK_SAW = 3,
    CHAR_OPACITY = 4,
    CHAR_FIXED_CELL = 5,
    CHAR_HEIGHT = 6,
    CHAR_MOVE_PIXELS = 7,
    CHAR_GRAPHIC = 50,
    CHAR_OVERLAY = 51,
};

enum MaskKind {
    MASK_RESET = 0,
    MASK_PICTURES_ON = 1,
    MASK_PICTURES_OFF = 2,
    MASK_FILL_0 = 3,
    MASK_FILL_1 = 4,
    MASK_IMAGE = 5,
    MASK_IMAGE_MODE_1 = 6,
    MASK_CHARACTERS_ON = 7,
    MASK_CHARACTERS_OFF = 8,
    MASK_MAP_ON = 9,
    MASK_MAP_OFF = 10,
};

// Character ids below 0 name the hero (-2), the running map event (-1) and followers -3 to -7,
// which are slots 0 to 4 of the hero's follower list.
constexpr int32_t HERO_ID = -2;
constexpr int32_t THIS_EVENT_ID = -1;
constexpr int32_t FIRST_FOLLOWER_ID = -3;
constexpr int32_t LAST_FOLLOWER_ID = -7;
// The reset takes every picture out of the mask.
constexpr int32_t ALL_PICTURES_FIRST = -2147483647;
constexpr int32_t ALL_PICTURES_LAST = 2147483646;

int32_t Saturate(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// end - (end - start) * remaining / max(total, 1), in integers.
int32_t CurrentValue(int32_t end, int32_t start, int32_t remaining, int32_t total)
{
    // The span is taken in 64 bits so end - start cannot overflow. For end 100, start 200,
    // remaining 15 and total 30: 100 - (-100)*15/30 = 150. With remaining 0 the result is end, and
    // a total of 0 divides as 1.
    const int64_t span = static_cast<int64_t>(end) - start;
    return Saturate(end - span * remaining / std::max<int64_t>(total, 1));
}

// Three colour operands, each -100..100, packed with 100 meaning unchanged.
int32_t CharacterColour(int32_t r, int32_t g, int32_t b)
{
    auto c = [](int32_t v) { return std::clamp(v, -100, 100) + 100; };
    // For r=-100, g=0, b=50 this gives 0*65536 + 100*256 + 150 = 25750, and 0, 0, 0 gives 6579300.
    return c(r) * 65536 + c(g) * 256 + c(b);
}

} // namespace

bool Game_Interpreter::CommandEffect()
{
    const int32_t word = Arg(1);
    const int32_t family = word & 0xF;
    const int32_t kind = (word >> 4) & 0xFF;
    switch (family) {
    case PICTURES: {
        const int32_t time = ReadOperand(Arg(2));
        const int32_t a = ReadOperand(Arg(3));
        const int32_t b = ReadOperand(Arg(4));
        const int32_t v1 = ReadOperand(Arg(5));
        const int32_t v2 = ReadOperand(Arg(6));
        const int32_t v3 = ReadOperand(Arg(7));
        // The range does not depend on operand order: 10 and 3 both give pictures 3 to 10.
        const int32_t first = std::min(a, b);
        const int32_t last = std::max(a, b);
        ApplyPictureEffectRange(first, last, kind, v1, v2, v3, time);
        // Unlike the picture command's, this trace follows the effect.
        TracePictureWatch("Effect", first, last);
        return true;
    }
    case CHARACTER: {
        // Arg(3) goes to GetCharacter as it is, not through ReadOperand. A missing character ends
        // the command with no effect.
        Game_Character* c = GetCharacter(Arg(3));
        if (c == nullptr) return true;
        switch (kind) {
        case CHAR_FLASH: {
            const int32_t time = ReadOperand(Arg(2));
            const int32_t r = ReadOperand(Arg(5)), g = ReadOperand(Arg(6)), b = ReadOperand(Arg(7));
            c->flashColour = CharacterColour(r, g, b);
            c->flashTotal = c->flashRemaining = time;
            break;
        }
        case CHAR_SHAKE: {
            const int32_t time = ReadOperand(Arg(2));
            c->shakeAmplitudeX = ReadOperand(Arg(5));
            c->shakeAmplitudeY = ReadOperand(Arg(6));
            c->shakeCount = ReadOperand(Arg(7));
            // The half period is at least 1 frame. The phase starts at twice it, and Saturate
            // keeps that doubling inside int32 when time is INT32_MAX.
            c->shakeHalfPeriod = std::max(time, 1);
            c->shakePhase = Saturate(2 * static_cast<int64_t>(c->shakeHalfPeriod));
            break;
        }
        case CHAR_BLINK:
        case CHAR_BLINK_SAW: {
            const int32_t time = ReadOperand(Arg(2));
            const int32_t r = ReadOperand(Arg(5)), g = ReadOperand(Arg(6)), b = ReadOperand(Arg(7));
            c->blinkColour = CharacterColour(r, g, b);
            c->blinkPeriod = time;
            // A new blink always restarts its counter. Kind 2 sets mode 0 and kind 3 sets mode 1.
            c->blinkCounter = 0;
            c->blinkMode = kind == CHAR_BLINK ? 0 : 1;
            break;
        }
        case CHAR_OPACITY: {
            const int32_t time = ReadOperand(Arg(2));
            const int32_t end = ReadOperand(Arg(5));
            // The new change starts from the opacity the running change has reached, so an
            // interrupted fade goes on without a jump. For 0 to 200 over 20 frames with 5 left,
            // the start becomes 200 - 200*5/20 = 150.
            c->opacityChangeStart = CurrentValue(c->opacityChangeEnd, c->opacityChangeStart,
                                                 c->opacityChangeRemaining, c->opacityChangeTotal);
            c->opacityChangeEnd = end;
            c->opacityChangeRemaining = c->opacityChangeTotal = time;
            break;
        }
        case CHAR_FIXED_CELL: c->fixedCell = ReadOperand(Arg(5)); break;
        case CHAR_HEIGHT: c->heightOffset = ReadOperand(Arg(5)); break;
        case CHAR_MOVE_PIXELS: {
            const int32_t dx = ReadOperand(Arg(5));
            const int32_t dy = ReadOperand(Arg(6));
            c->MoveByPixels(dx, dy);
            break;
        }
        // The graphic name is expanded without the final true flag that the mask image name
        // passes.
        case CHAR_GRAPHIC: c->SetGraphic(ExpandTextCodes(Text(0), mapEventId, commonEventId, mapId)); break;
        case CHAR_OVERLAY: {
            const int32_t slot = ReadOperand(Arg(5));
            c->SetOverlayGraphic(ExpandTextCodes(Text(0), mapEventId, commonEventId, mapId), slot);
            break;
        }
        default: break;
        }
        return true;
    }
    case MAP_ZOOM: {
        // Only kind 0 of the map family does anything.
        if (kind != 0) return true;
        const int32_t time = ReadOperand(Arg(2));
        const int32_t cx = ReadOperand(Arg(5));
        const int32_t cy = ReadOperand(Arg(6));
        const int32_t zoom = ReadOperand(Arg(7));
        Game_Map& m = GameMap;
        // now is the zoom the view shows at this moment; 100 counts as the plain view.
        const int32_t now = CurrentValue(m.zoomTarget, m.zoomStart, m.zoomRemaining, m.zoomDuration);
        if (now == 100) {
            // From the plain view the centre jumps to the new point.
            m.zoomStartCentreX = cx;
            m.zoomStartCentreY = cy;
        } else {
            // Mid-zoom, the centre starts from its in-between position, just as the zoom level
            // does.
            m.zoomStartCentreX = CurrentValue(m.zoomTargetCentreX, m.zoomStartCentreX, m.zoomRemaining, m.zoomDuration);
            m.zoomStartCentreY = CurrentValue(m.zoomTargetCentreY, m.zoomStartCentreY, m.zoomRemaining, m.zoomDuration);
        }
        m.zoomStart = now;
        m.zoomTargetCentreX = cx;
        m.zoomTargetCentreY = cy;
        // The target zoom is at least 1, while the start keeps the current value even if it is
        // lower.
        m.zoomTarget = std::max(zoom, 1);
        m.zoomDuration = m.zoomRemaining = time;
        return true;
    }
    // Only the mask family goes on to the second switch; an unknown family ends here.
    case MASK: break;
    default: return true;
    }

    switch (kind) {
    case MASK_RESET:
        // The reset first takes every picture id out of the mask and then clears the mask layer
        // itself.
        ApplyPictureEffectRange(ALL_PICTURES_FIRST, ALL_PICTURES_LAST, EFFECT_MASK_OFF, 0, 0, 0, 0);
        Masks.Clear();
        break;
    case MASK_PICTURES_ON:
    case MASK_PICTURES_OFF: {
        const int32_t a = ReadOperand(Arg(3));
        const int32_t b = ReadOperand(Arg(4));
        ApplyPictureEffectRange(std::min(a, b), std::max(a, b),
                                kind == MASK_PICTURES_ON ? EFFECT_MASK_ON : EFFECT_MASK_OFF, 0, 0, 0, 0);
        break;
    }
    case MASK_FILL_0:
    case MASK_FILL_1: Masks.Fill(kind == MASK_FILL_0 ? 0 : 1); break;
    case MASK_IMAGE:
    case MASK_IMAGE_MODE_1: {
        const int32_t x = ReadOperand(Arg(5));
        const int32_t y = ReadOperand(Arg(6));
        const std::string name = ExpandTextCodes(Text(0), mapEventId, commonEventId, mapId, true);
        // Arg(7) goes to LoadMask as it is, not read as an operand. Kind 5 passes mode 0 and kind
        // 6 passes mode 1.
        Masks.LoadMask(x, y, kind == MASK_IMAGE ? 0 : 1, Arg(7), name);
        break;
    }
    case MASK_CHARACTERS_ON:
    case MASK_CHARACTERS_OFF: {
        const int32_t a = ReadOperand(Arg(3));
        const int32_t b = ReadOperand(Arg(4));
        const int32_t lo = std::min(a, b);
        const int32_t hi = std::max(a, b);
        const uint8_t value = kind == MASK_CHARACTERS_ON ? 1 : 0;
        auto inside = [&](int32_t id) { return id >= lo && id <= hi; };
        // Follower id -5 maps to slot 2. Slots past the current follower count are skipped, so a
        // range over followers the hero lacks does nothing to them.
        for (int32_t id = FIRST_FOLLOWER_ID; id >= LAST_FOLLOWER_ID; --id) {
            const auto slot = static_cast<size_t>(FIRST_FOLLOWER_ID - id);
            if (inside(id) && slot < Hero.followers.size()) Hero.followers[slot].masked = value;
        }
        if (inside(HERO_ID)) Hero.masked = value;
        // The running event is reached through id -1 only when a map event is running. A range
        // covering -1 marks it even if its own id lies outside the range.
        if (inside(THIS_EVENT_ID) && mapEventId != -1) {
            if (Game_Event* e = GameMap.FindEvent(mapEventId)) e->masked = value;
        }
        // Map events are matched by their own ids, so a range such as 1 to 5 marks those events
        // whatever the running event is.
        for (Game_Event& e : GameMap.events)
            if (inside(e.id)) e.masked = value;
        break;
    }
    // The map's mask switch is a plain 1 or 0 in the system state and does not depend on any
    // operand.
    case MASK_MAP_ON: SystemState.mapMaskOn = 1; break;
    case MASK_MAP_OFF: SystemState.mapMaskOn = 0; break;
    default: break;
    }
    return true;
}
