// `zorvtool dump --kind sysstate [--save-version N] FILE`: one system-state
// block of a save (as gamekit writes them, or cut out of a save body)
// printed by member names.
#include <cstdio>
#include <limits>
#include <string>

#include "data/save_buffer.h"
#include "picture/game_system_state.h"
#include "tools/zorvtool/dump_kinds.h"
#include "tools/zorvtool/world_dump.h"

namespace zorvtool {

// Writes the state as one JSON object, each member under its own name, in exactly the order of the
// calls below; moving a call moves the key in the output. Integer groups are broken only where a
// string, string list or array member falls in that order.
void DumpSystemStateJson(const Game_SystemState& s, JsonWriter& j)
{
    // Each pair becomes a key followed by an integer; the pair's value type is int64_t, so byte,
    // short and int members of the state all go through the same list without separate writers.
    auto ints = [&](std::initializer_list<std::pair<const char*, int64_t>> fields) {
        for (const auto& [name, value] : fields) j.Key(name), j.Int(value);
    };
    // Takes pointers so the list holds no string copies; each pointer is dereferenced, so only
    // addresses of live members belong here.
    auto texts = [&](std::initializer_list<std::pair<const char*, const std::string*>> fields) {
        for (const auto& [name, value] : fields) j.Key(name), j.Text(*value);
    };
    // Opened here and closed only at the very end, so every key below lands inside this one
    // object.
    j.BeginObject();
    ints({{"reservedByte1", s.reservedByte1}, {"reservedByte2", s.reservedByte2},
          {"playTimeSeconds", s.playTimeSeconds}, {"reservedInt1", s.reservedInt1},
          {"currentBgmIndex", s.currentBgmIndex}, {"currentBgsIndex", s.currentBgsIndex},
          {"reservedInt2", s.reservedInt2}, {"messageWindowX", s.messageWindowX},
          {"messageWindowY", s.messageWindowY}, {"choiceWindowX", s.choiceWindowX},
          {"choiceWindowY", s.choiceWindowY}, {"choiceDecideSe", s.choiceDecideSe},
          {"choiceCursorSe", s.choiceCursorSe}, {"choiceCancelSe", s.choiceCancelSe},
          {"choiceInitialCursor", s.choiceInitialCursor}, {"toneR", s.toneR}, {"toneG", s.toneG},
          {"toneB", s.toneB}, {"toneTargetR", s.toneTargetR}, {"toneTargetG", s.toneTargetG},
          {"toneTargetB", s.toneTargetB}, {"toneStartR", s.toneStartR}, {"toneStartG", s.toneStartG},
          {"toneStartB", s.toneStartB}, {"toneFramesLeft", s.toneFramesLeft}, {"toneDuration", s.toneDuration},
          {"flashR", s.flashR}, {"flashG", s.flashG}, {"flashB", s.flashB},
          {"flashFramesLeft", s.flashFramesLeft}, {"flashDuration", s.flashDuration},
          {"defaultFontSize", s.defaultFontSize}, {"panoramaNumber", s.panoramaNumber},
          {"panoramaScrollX", s.panoramaScrollX}, {"panoramaScrollY", s.panoramaScrollY},
          {"fogNumber", s.fogNumber}, {"fogScrollX", s.fogScrollX}, {"fogScrollY", s.fogScrollY},
          {"fogBlend", s.fogBlend}, {"fogOpacity", s.fogOpacity}, {"moveStopFlag", s.moveStopFlag},
          {"partyDisplayValue", s.partyDisplayValue}, {"keyRepeatDelay", s.keyRepeatDelay},
          {"keyRepeatInterval", s.keyRepeatInterval}, {"messageBaseX", s.messageBaseX},
          {"messageBaseY", s.messageBaseY}, {"textInputX", s.textInputX}, {"textInputY", s.textInputY},
          {"messageTextSpeed", s.messageTextSpeed}, {"textSpeed", s.textSpeed},
          {"messageWindowMode", s.messageWindowMode}, {"choiceFlag", s.choiceFlag},
          {"scrollLocked", s.scrollLocked}, {"textOption", s.textOption},
          {"messageWindowOption", s.messageWindowOption}, {"transitionSettingNumber", s.transitionSettingNumber},
          {"transitionSettingFrames", s.transitionSettingFrames},
          {"transitionSettingWait", s.transitionSettingWait}});
    // The party strings and follower ids are lists, written as JSON arrays between the integer
    // groups so the key sequence is kept.
    j.Key("partyStrings"), j.TextArray(s.partyStrings);
    j.Key("followerIds"), j.IntArray(s.followerIds);
    ints({{"choiceWindowOption", s.choiceWindowOption}, {"panoramaExtra", s.panoramaExtra},
          {"fogExtra", s.fogExtra}, {"keyInputMask", s.keyInputMask}, {"keyInputMode", s.keyInputMode},
          {"decideKey", s.decideKey}, {"decidePadButton", s.decidePadButton}, {"cancelKey", s.cancelKey},
          {"cancelPadButton", s.cancelPadButton}, {"subKey", s.subKey}, {"subPadButton", s.subPadButton},
          {"followerSpacing", s.followerSpacing}});
    texts({{"messageTextSlot1", &s.messageTextSlot1}, {"messageTextSlot2", &s.messageTextSlot2}});
    ints({{"frameCounter", s.frameCounter}, {"bgmMasterVolume", s.bgmMasterVolume},
          {"bgsMasterVolume", s.bgsMasterVolume}, {"seMasterVolume", s.seMasterVolume}});
    texts({{"currentBgmName", &s.currentBgmName}});
    ints({{"currentBgmVolume", s.currentBgmVolume}, {"currentBgmTempo", s.currentBgmTempo},
          {"currentBgmLoopMs", s.currentBgmLoopMs}});
    texts({{"currentBgsName", &s.currentBgsName}});
    ints({{"currentBgsVolume", s.currentBgsVolume}, {"currentBgsFrequency", s.currentBgsFrequency},
          {"currentBgsLoopMs", s.currentBgsLoopMs}});
    texts({{"panoramaName", &s.panoramaName}, {"fogName", &s.fogName}});
    ints({{"mouseCursorVisible", s.mouseCursorVisible}, {"followersVisible", s.followersVisible}});
    // Written as listed, with reservedText3 ahead of reservedText2.
    texts({{"reservedText1", &s.reservedText1}, {"reservedText3", &s.reservedText3},
           {"reservedText2", &s.reservedText2}});
    ints({{"characterDrawOffset", s.characterDrawOffset}, {"textInputMode", s.textInputMode},
          {"moveRouteOption", s.moveRouteOption}, {"lineSpacing", s.lineSpacing},
          {"tileLayerMode", s.tileLayerMode}, {"pictureNearestSampling", s.pictureNearestSampling},
          {"textDrawParameter", s.textDrawParameter}, {"mapSmoothing", s.mapSmoothing},
          {"mapSaveOption", s.mapSaveOption}, {"moveSpeedX", s.moveSpeedX}, {"moveSpeedY", s.moveSpeedY},
          {"cameraOffsetX", s.cameraOffsetX}, {"cameraOffsetY", s.cameraOffsetY},
          {"inputOption1", s.inputOption1}, {"inputOption2", s.inputOption2},
          {"drawOrderOption", s.drawOrderOption}, {"screenFilterOn", s.screenFilterOn},
          {"hueMode1", s.hueMode1}, {"hueMode2", s.hueMode2}});
    // An Hsb is walked element by element and written as an array of integers, one JSON number per
    // stored int32_t.
    auto hsb = [&](const char* name, const Game_SystemState::Hsb& v) {
        j.Key(name);
        j.BeginArray();
        for (int32_t x : v) j.Int(x);
        j.EndArray();
    };
    // Each colour-adjustment set is written as its target and starting arrays, then its blur
    // values and frame counters, once for set 1 and again for set 2.
    hsb("hsb1Target", s.hsb1Target);
    hsb("hsb1From", s.hsb1From);
    ints({{"blur1Target", s.blur1Target}, {"blur1From", s.blur1From}, {"hsb1FramesLeft", s.hsb1FramesLeft},
          {"hsb1Duration", s.hsb1Duration}, {"blur1FramesLeft", s.blur1FramesLeft},
          {"blur1Duration", s.blur1Duration}});
    hsb("hsb2Target", s.hsb2Target);
    hsb("hsb2From", s.hsb2From);
    ints({{"blur2Target", s.blur2Target}, {"blur2From", s.blur2From}, {"hsb2FramesLeft", s.hsb2FramesLeft},
          {"hsb2Duration", s.hsb2Duration}, {"blur2FramesLeft", s.blur2FramesLeft},
          {"blur2Duration", s.blur2Duration}, {"mapMaskOn", s.mapMaskOn}, {"choiceOffsetX", s.choiceOffsetX},
          {"choiceOffsetY", s.choiceOffsetY}, {"messageLanguageOverride", s.messageLanguageOverride}});
    texts({{"reservedText4", &s.reservedText4}});
    j.Key("fontFaces"), j.TextArray(s.fontFaces);
    j.EndObject();
}

namespace {

// Reads one system-state block from the raw bytes and writes it through the JSON writer; the bytes
// are taken by value and moved into the buffer, and false means a message has already gone to
// stderr.
bool DumpSystemState(const std::string& path, std::vector<uint8_t> bytes, JsonWriter& json)
{
    const int version = DumpSaveVersion();
    // SaveBuffer keeps the version as int16_t, so a value such as 40000 or -40000 is refused here
    // instead of being cut down by the cast below.
    if (version < std::numeric_limits<int16_t>::min() || version > std::numeric_limits<int16_t>::max()) {
        std::fprintf(stderr, "%s: save version %d out of range\n", path.c_str(), version);
        return false;
    }
    SaveBuffer buffer;
    buffer.LoadForRead(std::move(bytes));
    // The version is set after the bytes are loaded and before any read, so ReadSave takes the
    // block's layout for that version.
    buffer.Version = static_cast<int16_t>(version);
    // A fresh state that is not the running game's: reading it changes
    // neither the cursor nor the message language.
    Game_SystemState state;
    // A false result is reported as the block ending early for this version; trying another
    // --save-version is how a caller tells a short block from a wrong version.
    if (!state.ReadSave(buffer)) {
        std::fprintf(stderr, "%s: the block ends early for save version %d\n", path.c_str(), version);
        return false;
    }
    DumpSystemStateJson(state, json);
    return true;
}

// Both predicates, the one on the path and the one on the bytes, always answer false, so neither a
// file name nor file contents ever match this kind; it is reached by naming sysstate with --kind.
DumpKindRegistrar sysstate{{"sysstate", [](const std::string&) { return false; },
                            [](const std::vector<uint8_t>&) { return false; }, DumpSystemState}};

} // namespace
} // namespace zorvtool
