/*
 * Tests the key configuration: assigning keyboard and pad codes to the decide, cancel and sub
 * slots, reading them back and naming them, and scanning held keys or pad buttons for a code. The
 * tests drive input by writing straight into the global Input arrays and PadButtons, then check
 * the global SystemState or a separate Game_SystemState. In these tests a keyboard code is a key
 * number plus 100 (key 44 is code 144), and pad codes start at 301. After a reset, decide, cancel
 * and sub hold 144, 145 and 146, and the decide pad bits are 0x10.
 */
#include "core/input_state.h"
#include "core/key_config.h"
#include "core/startup.h"
#include "messages/system_message.h"
#include "picture/game_system_state.h"
#include "platform/log.h"
#include "runtime/game_state.h"

#include <gtest/gtest.h>

namespace {

// Resets the program-wide state before and after each test, so an assignment made in one test
// never reaches the next.
struct KeyConfigTest : ::testing::Test {
    void SetUp() override
    {
        ResetGameState(ResetScope::Program);
    }
    void TearDown() override { ResetGameState(ResetScope::Program); }

    // Describes one whole poll: both arrays are cleared first, then keys are marked held now and
    // before are marked held at the previous poll, which is what newOnly scans compare against.
    void HoldKeys(std::initializer_list<int> keys, std::initializer_list<int> before = {})
    {
        Input.Keys.fill(0);
        Input.PrevKeys.fill(0);
        for (int k : keys) Input.Keys[static_cast<size_t>(k)] = 1;
        for (int k : before) Input.PrevKeys[static_cast<size_t>(k)] = 1;
    }
};

} // namespace

TEST_F(KeyConfigTest, AssignmentSwapsAndRejects)
{
    // Cancel takes 144, which decide held, so the two swap: decide gets cancel's old 145 and sub
    // keeps 146.
    SetKeyConfig(144, KEY_CONFIG_CANCEL, true);
    EXPECT_EQ(GetKeyConfig(KEY_CONFIG_DECIDE, true), 145);
    EXPECT_EQ(GetKeyConfig(KEY_CONFIG_CANCEL, true), 144);
    EXPECT_EQ(GetKeyConfig(KEY_CONFIG_SUB, true), 146);
    SetKeyConfig(144, KEY_CONFIG_CANCEL, true);
    EXPECT_EQ(GetKeyConfig(KEY_CONFIG_DECIDE, true), 145) << "own value changes nothing";

    struct PadCase {
        int code;
        int bits;
        int readBack;
    };
    // Each pad code stores a bit mask in the sub slot. Reading back does not always return the
    // assigned code: 318 and 319 read back as 307 and 310, and 316 and 320 read back 0 with an
    // empty name.
    for (PadCase c : {PadCase{301, 0x10, 301}, PadCase{315, 0x40000, 315}, PadCase{318, 0x400, 307},
                      PadCase{319, 0x2000, 310}, PadCase{316, 0x80000, 0}, PadCase{320, 0x400000, 0}}) {
        // Reset per case, so each sub assignment starts from the reset slots rather than from the
        // previous case's swap.
        ResetGameState(ResetScope::Program);
        SetKeyConfig(c.code, KEY_CONFIG_SUB, false);
        EXPECT_EQ(SystemState.subPadButton, c.bits) << c.code;
        EXPECT_EQ(GetKeyConfig(KEY_CONFIG_SUB, false), c.readBack) << c.code;
        if (c.readBack == 0) {
            EXPECT_EQ(GetKeyConfigName(KEY_CONFIG_SUB, false), "") << c.code;
        }
    }
    ResetGameState(ResetScope::Program);
    // Code 301 is decide's reset mask 0x10, so giving it to cancel moves cancel's mask 0x20 onto
    // decide.
    SetKeyConfig(301, KEY_CONFIG_CANCEL, false);
    EXPECT_EQ(SystemState.decidePadButton, 0x20) << "pad assignment swaps too";

    Game_SystemState other;
    // The optional last argument directs both set and get at another state, so the global decide
    // slot keeps 144.
    SetKeyConfig(150, KEY_CONFIG_DECIDE, true, &other);
    EXPECT_EQ(GetKeyConfig(KEY_CONFIG_DECIDE, true, &other), 150);
    EXPECT_EQ(GetKeyConfig(KEY_CONFIG_DECIDE, true), 144);
    // Slot 3 and slot -1 lie outside the three slots and read 0.
    EXPECT_EQ(GetKeyConfig(3, true), 0);
    EXPECT_EQ(GetKeyConfig(-1, false), 0);
}

TEST_F(KeyConfigTest, InvalidCodesReportedInTestPlayOnly)
{
    struct Case {
        int code;
        bool keyboard;
    };
    for (int testPlay : {0, 1}) {
        // Keyboard codes 99 and 356 and pad codes 300 and 321 are out of range, and 144 is valid
        // only as a keyboard code. Each is refused whatever TestPlay is, but an ERROR line is
        // logged only when TestPlay is 1.
        for (Case c : {Case{99, true}, Case{356, true}, Case{300, false}, Case{321, false}, Case{144, false}}) {
            ResetGameState(ResetScope::Program);
            TestPlay = testPlay;
            // The log is cleared per case so an ERROR line from an earlier case is not counted.
            platform::ClearLog();
            SetKeyConfig(c.code, KEY_CONFIG_DECIDE, c.keyboard);
            EXPECT_EQ(SystemState.decideKey, 144);
            EXPECT_EQ(SystemState.decidePadButton, 0x10);
            bool reported = false;
            for (const auto& line : platform::LogLines())
                if (line.find("ERROR") != std::string::npos) reported = true;
            EXPECT_EQ(reported, testPlay == 1) << c.code << " test play " << testPlay;
        }
    }
}

TEST_F(KeyConfigTest, KeyNames)
{
    struct Case {
        int key;
        std::string name;
    };
    const Case cases[] = {
        {0, "???"},     {13, "???"},    {255, "???"},         {1, "ESC"},      {2, "1"},
        {5, "4"},       {10, "9"},      {11, "0"},            {16, "Q"},       {25, "P"},
        {30, "A"},      {38, "L"},      {44, "Z"},            {50, "M"},       {43, "\\"},
        {125, "\\"},    {59, "F1"},     {68, "F10"},          {87, "F11"},     {88, "F12"},
        {71, "Num 7"},  {83, "Num ."},  {156, "Num Enter"},   {57, "SPACE"},   {211, "DEL"},
        {144, "^"},     {145, "@"},     {146, SystemMessage(":")}, {29, SystemMessage("左Ctrl")},
        {200, SystemMessage("↑")},
    };
    for (const auto& c : cases) EXPECT_EQ(GetKeyName(c.key), c.name) << c.key;
    EXPECT_EQ(GetKeyConfigName(KEY_CONFIG_DECIDE, true), "Z"); // code 144 is key 44
    EXPECT_EQ(GetKeyConfigName(KEY_CONFIG_DECIDE, false), SystemMessage("ボタン1"));
    // Slot 5 is outside the three slots, so its name is empty.
    EXPECT_EQ(GetKeyConfigName(5, true), "");
}

TEST_F(KeyConfigTest, KeyboardScan)
{
    int last = 0;
    HoldKeys({keycode::ENTER, 37});
    // Enter is passed over, so the other held key, 37, is returned as 137.
    EXPECT_EQ(ScanKeyboardCode(false, false, &last, 0), 137) << "Enter is skipped";
    HoldKeys({keycode::UP});
    EXPECT_EQ(ScanKeyboardCode(false, false, &last, 0), 0) << "a held Up scans nothing";
    HoldKeys({147, 0x94});
    // Key 146 still scans (246 below), so the scan range ends between 146 and 147.
    EXPECT_EQ(ScanKeyboardCode(false, false, &last, 0), 0) << "beyond the scan range";
    HoldKeys({146});
    EXPECT_EQ(ScanKeyboardCode(false, false, &last, 0), 246);
    HoldKeys({keycode::LEFT_SHIFT, keycode::KANA, 20});
    // Left Shift and Kana are passed over, and key 20 is returned as 120.
    EXPECT_EQ(ScanKeyboardCode(false, false, &last, 0), 120);

    // newOnly: a key held at the previous poll is skipped.
    HoldKeys({20, 21}, {20});
    EXPECT_EQ(ScanKeyboardCode(false, true, &last, 0), 121);
    HoldKeys({20}, {20});
    last = 5;
    // With the first flag set, a key that was also held at the previous poll gives 0 and clears
    // last. A newly held key is returned, and its key number (22, not 122) is stored in last.
    EXPECT_EQ(ScanKeyboardCode(true, false, &last, 0), 0);
    EXPECT_EQ(last, 0);
    HoldKeys({22});
    EXPECT_EQ(ScanKeyboardCode(true, false, &last, 0), 122);
    EXPECT_EQ(last, 22);

    HoldKeys({keycode::UP});
    // Code 300 is key 200 plus 100, so it tests only Up, which a free scan passes over. Code 301
    // names an unheld key and gives 0.
    EXPECT_EQ(ScanKeyboardCode(false, false, &last, 300), 300) << "one code tests that key";
    EXPECT_EQ(ScanKeyboardCode(false, false, &last, 301), 0);
}

TEST_F(KeyConfigTest, PadScanReportsAHeldButtonOnce)
{
    int last = 0;
    Input.PadButtons = 0x40; // button 3
    EXPECT_EQ(ScanPadButtonCode(true, false, &last, 0), 303);
    EXPECT_EQ(last, 303);
    // With the first flag set, last holds the reported code 303, so a button still held gives 0
    // until a release clears last.
    EXPECT_EQ(ScanPadButtonCode(true, false, &last, 0), 0) << "held on";
    Input.PadButtons = 0;
    EXPECT_EQ(ScanPadButtonCode(true, false, &last, 0), 0);
    EXPECT_EQ(last, 0);
    Input.PadButtons = 0x40;
    EXPECT_EQ(ScanPadButtonCode(true, false, &last, 0), 303) << "pressed again";

    Input.PadButtons = 0x10 | 0x4000;
    last = 0;
    // Without flags the free scan returns 301 for bit 0x10 each time, even though bit 0x4000 is
    // also held. A given code tests only its own bits: 311 is held, 302 is not.
    EXPECT_EQ(ScanPadButtonCode(false, false, &last, 0), 301);
    EXPECT_EQ(ScanPadButtonCode(false, false, &last, 0), 301) << "no memory without flags";
    EXPECT_EQ(ScanPadButtonCode(false, false, &last, 311), 311);
    EXPECT_EQ(ScanPadButtonCode(false, false, &last, 302), 0);
    last = 9;
    // 316 is not held, so the scan gives 0 and resets last from 9 to 0.
    EXPECT_EQ(ScanPadButtonCode(true, false, &last, 316), 0);
    EXPECT_EQ(last, 0);
}
