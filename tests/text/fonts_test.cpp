// The font slots and the font-handle cache over a recording font kit, and
// a few checks over the real font service.
#include "text/fonts.h"

#include "data/basic_game_data.h"
#include "picture/game_system_state.h"
#include "platform/default_font.h"
#include "platform/fonts.h"
#include "runtime/game_state.h"
#include "tests/support/test_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// One recorded CreateFontHandle call with all its arguments, kept even when the call fails, so
// tests can count attempts and check the face, size, type and edge the cache asked for.
struct Creation {
    std::string face;
    int pixelSize, thickness, renderType, charset, edge;
};

// A FontKit that draws nothing. It answers FontExists from `installed` and records every creation,
// report, font language and default setting. It hands out rising handles, or fails creations on
// request.
class RecordingKit : public FontKit {
public:
    std::set<std::string> installed;
    std::vector<Creation> creations;
    std::vector<std::string> reports;
    std::vector<std::string> languages;
    std::string defaultFace;
    int defaultFaceCharset = 0, defaultSize = 0, defaultThickness = 0;
    int releases = 0;
    // While non-zero, each creation returns -1 and the count drops by one. Set to 2, the next two
    // creations fail and the third succeeds. A negative value never counts down to zero, so every
    // creation fails until the test sets it back.
    int failuresLeft = 0;
    // Starts at 1, so every successful handle is positive; the tests use `> 0` to tell a made
    // handle from the 0 of an empty cache entry or a total failure.
    int nextHandle = 1;

    bool FontExists(const std::string& face, int) override { return installed.count(face) > 0; }
    int CreateFontHandle(const std::string& face, int pixelSize, int thickness, int renderType, int charset,
                         int edgeSize) override
    {
        creations.push_back({face, pixelSize, thickness, renderType, charset, edgeSize});
        // The call is recorded before the failure check, so failed attempts appear in `creations`
        // too.
        if (failuresLeft != 0) {
            --failuresLeft;
            return -1;
        }
        return nextHandle++;
    }
    void ReleaseAllFonts() override { ++releases; }
    void UseTextureGlyphCache(int) override {}
    void SetFontGlyphCacheCount(int) override {}
    void SetDefaultFontSize(int size) override { defaultSize = size; }
    void SetDefaultFontThickness(int thickness) override { defaultThickness = thickness; }
    void SetDefaultFontFace(const std::string& face, int charset) override
    {
        defaultFace = face;
        defaultFaceCharset = charset;
    }
    void SetFontLanguage(const std::string& language) override { languages.push_back(language); }
    // The three lines are joined with " / " so an expected report is one string; an empty third
    // line leaves a trailing "/ ".
    void ReportError(const std::string& l1, const std::string& l2, const std::string& l3) override
    {
        reports.push_back(l1 + " / " + l2 + " / " + l3);
    }
};

// Fonts, game data and system state are program-wide, so each test starts from a reset state with
// the recording kit installed, and the reset is repeated afterwards.
class FontSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameState(ResetScope::Program);
        SetFontKit(&kit);
    }
    void TearDown() override
    {
        // The kit is a member of the fixture, so it is detached before the fixture goes away.
        SetFontKit(nullptr);
        ResetGameState(ResetScope::Program);
    }

    // Writes the language and render mode into the game data, then runs the language set-up. The
    // tests expect that set-up to choose the fallback face, font language, render types and text
    // scale, and to clear the handle cache.
    void Setup(int language, int renderMode = 0)
    {
        BasicGameData.LanguageSetting() = static_cast<int8_t>(language);
        BasicGameData.FontRenderMode() = static_cast<int8_t>(renderMode);
        SetupLanguageFonts();
    }

    // The handle table is indexed by slot, edge, mode and pixel size (handles[2][0][1][30] is slot
    // 2, edge 0, mode 1, size 30); this returns the longest per-size vector, showing how far the
    // cache has grown.
    static size_t LongestVector()
    {
        size_t longest = 0;
        for (auto& byEdge : FontCache.handles)
            for (auto& byMode : byEdge)
                for (auto& sizes : byMode) longest = std::max(longest, sizes.size());
        return longest;
    }

    RecordingKit kit;
};

// Each case pairs a language and the installed faces with the fallback face and font language the
// set-up should choose. Out-of-range values such as -5 and 101 are expected to land in the same
// group as language 0.
TEST_F(FontSlots, FallbackFacePerGameLanguage)
{
    struct Case {
        int language;
        std::set<std::string> installed;
        const char* face;
        const char* fontLanguage;
    };
    const Case cases[] = {
        {-5, {}, "MS UI Gothic", "ja"},
        {0, {"Meiryo"}, "Meiryo", "ja"},
        {1, {"Meiryo", "Arial"}, "Meiryo", "ja"},
        {101, {"Meiryo"}, "Meiryo", "ja"},
        {2, {}, "Malgun Gothic", "ko"},
        {2, {"Gulim", "Batang"}, "Batang", "ko"},
        {3, {"新細明體"}, "新細明體", "zh-TW"},
        {3, {}, "Microsoft JhengHei", "zh-TW"},
        {4, {"SimSun", "宋体"}, "SimSun", "zh-CN"},
        {4, {}, "Microsoft YaHei", "zh-CN"},
        {5, {}, "Arial", "en"},
        {5, {"System"}, "System", "en"},
        {6, {"Arial"}, "Arial", "en"},
        {7, {"MS Serif"}, "MS Serif", "en"},
    };
    // One fixture serves all cases, so `installed` is replaced and `languages` cleared per case,
    // leaving only the calls made by this set-up.
    for (const Case& c : cases) {
        kit.installed = c.installed;
        kit.languages.clear();
        Setup(c.language);
        EXPECT_EQ(FontCache.fallbackFace, c.face) << c.language;
        EXPECT_EQ(kit.languages, std::vector<std::string>{c.fontLanguage}) << c.language;
        EXPECT_EQ(SystemState.baseFontFace, c.face);
        EXPECT_EQ(kit.defaultFace, c.face);
        EXPECT_EQ(kit.defaultFaceCharset, 7);
    }
    // Every set-up writes the same default size and thickness, so checking once after the loop
    // covers the last one.
    EXPECT_EQ(kit.defaultSize, 10);
    EXPECT_EQ(kit.defaultThickness, 5);
    EXPECT_EQ(TextCodePage, 65001);

    // Language 8 and above keep the face and the font language.
    kit.installed = {"Meiryo"};
    // Language 1 first puts a known face in place, so language 8 can be shown to leave it and to
    // set no font language.
    Setup(1);
    kit.languages.clear();
    Setup(8);
    EXPECT_EQ(FontCache.fallbackFace, "Meiryo");
    EXPECT_TRUE(kit.languages.empty());
}

// Slot 1's face comes from game data and stays even though it isn't installed; the empty slots 0,
// 2 and 3 take the fallback. Set-up clears the cache exactly once and grows the per-size vectors
// to 500.
TEST_F(FontSlots, GameFacesStayAndEmptySlotsTakeTheFallback)
{
    kit.installed = {"Meiryo"};
    BasicGameData.FontFaceName(1) = "Game Face";
    const int clears = kit.releases;
    Setup(1);
    EXPECT_EQ(FontCache.faceNames, (std::vector<std::string>{"Meiryo", "Game Face", "Meiryo", "Meiryo"}));
    for (int32_t charset : FontCache.faceCharsets) EXPECT_EQ(charset, 7);
    EXPECT_EQ(kit.releases, clears + 1);
    EXPECT_EQ(LongestVector(), 500u);
}

// The state is reset before each mode so the default mode starts fresh; modes 1 and 2 differ only
// in the scale.
TEST_F(FontSlots, RenderModeChoosesTypesAndScale)
{
    struct Case {
        int mode;
        std::array<int32_t, 2> types;
        int32_t defaultMode;
        int32_t scale;
    };
    for (Case c : {Case{0, {0x22, 0x23}, 1, 100}, Case{1, {0, 1}, 0, 100}, Case{2, {0, 1}, 0, 200}}) {
        ResetGameState(ResetScope::Program);
        Setup(1, c.mode);
        EXPECT_EQ(FontCache.renderTypes, c.types) << c.mode;
        EXPECT_EQ(FontCache.defaultMode, c.defaultMode) << c.mode;
        EXPECT_EQ(TextScale, c.scale) << c.mode;
    }
    // Mode 2 keeps the default mode an earlier set-up chose.
    Setup(1, 0);
    Setup(1, 2);
    EXPECT_EQ(FontCache.defaultMode, 1);
    Setup(1, 0);
}

// Within a case, the second identical request must be served from the cache, so only one creation
// appears. The six cases use distinct edge and mode pairs, so each starts empty. Mode 1 uses 0x22
// and 0x23. Mode 0 gives 0 with no edge and 1 with one. The out-of-range modes -1 and 5 give 1, as
// mode 0 does with an edge.
TEST_F(FontSlots, CreatesEachHandleOnceWithTheRequestedType)
{
    kit.installed = {"Meiryo"};
    Setup(1, 1);
    struct Case {
        int32_t edge, mode, type;
    };
    for (Case c : {Case{0, 0, 0}, Case{3, 0, 1}, Case{0, 1, 0x22}, Case{2, 1, 0x23}, Case{4, -1, 1}, Case{1, 5, 1}}) {
        kit.creations.clear();
        const int32_t first = GetFontHandle(1, 20, 6, c.edge, c.mode);
        const int32_t again = GetFontHandle(1, 20, 6, c.edge, c.mode);
        EXPECT_GT(first, 0);
        EXPECT_EQ(first, again);
        ASSERT_EQ(kit.creations.size(), 1u) << c.edge << " " << c.mode;
        const Creation& made = kit.creations.front();
        EXPECT_EQ(made.face, "Meiryo");
        EXPECT_EQ(made.pixelSize, 20);
        EXPECT_EQ(made.thickness, 6);
        EXPECT_EQ(made.renderType, c.type);
        EXPECT_EQ(made.charset, 7);
        EXPECT_EQ(made.edge, c.edge);
    }
    // The default mode shares the entries of the mode it stands for.
    kit.creations.clear();
    // Edge 3 with mode 0 was created by the second case.
    GetFontHandle(1, 20, 6, 3, 0);
    EXPECT_TRUE(kit.creations.empty());
}

// Sizes 1 to 51 fill 51 entries without a clear. The 52nd request releases all fonts, empties the
// table and counts only itself.
TEST_F(FontSlots, TheFiftyFirstHandleClearsBeforeTheNext)
{
    Setup(1);
    for (int32_t size = 1; size <= 51; ++size) GetFontHandle(0, size, 5, 0, 1);
    EXPECT_EQ(FontCache.handleCount, 51);
    const int releases = kit.releases;
    // Size 10 was made before the clear, so its entry going to 0 shows the whole table was
    // emptied.
    const int32_t kept = FontCache.handles[0][0][1][10];
    EXPECT_GT(kept, 0);
    GetFontHandle(0, 52, 5, 0, 1);
    EXPECT_EQ(kit.releases, releases + 1);
    EXPECT_EQ(FontCache.handleCount, 1);
    EXPECT_EQ(FontCache.handles[0][0][1][10], 0);
    EXPECT_GT(FontCache.handles[0][0][1][52], 0);
}

// Two failures on "Broken Face" with a release between them, then success on the fallback
// "Meiryo". One report, and slot 2's face is replaced by the fallback.
TEST_F(FontSlots, FailedCreationIsRetriedReportedOnceAndFallsBack)
{
    kit.installed = {"Meiryo"};
    BasicGameData.FontFaceName(2) = "Broken Face";
    Setup(1);
    kit.creations.clear();
    kit.failuresLeft = 2;
    const int releases = kit.releases;
    const int32_t handle = GetFontHandle(2, 30, 5, 0, 1);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(FontCache.handles[2][0][1][30], handle);
    EXPECT_EQ(kit.releases, releases + 1) << "the cache is cleared before the retry";
    ASSERT_EQ(kit.creations.size(), 3u);
    EXPECT_EQ(kit.creations[0].face, "Broken Face");
    EXPECT_EQ(kit.creations[1].face, "Broken Face");
    EXPECT_EQ(kit.creations[2].face, "Meiryo");
    EXPECT_EQ(kit.reports, std::vector<std::string>{"Broken Face / This font was not generable. / "});
    EXPECT_EQ(FontCache.faceNames[2], "Meiryo");

    // Even the fallback fails: nothing is stored and the same slot and
    // size are not reported again.
    ClearFontHandles();
    // The first part swapped slot 2 to the fallback, so the broken face is put back. With
    // failuresLeft -1, every creation fails.
    FontCache.faceNames[2] = "Broken Face";
    kit.failuresLeft = -1;
    // A total failure returns 0 and stores nothing. Repeating the request adds no report, but size
    // 31 does, so reports are kept per slot and size.
    EXPECT_EQ(GetFontHandle(2, 30, 5, 0, 1), 0);
    EXPECT_EQ(GetFontHandle(2, 30, 5, 0, 1), 0);
    EXPECT_EQ(FontCache.handles[2][0][1][30], 0);
    EXPECT_EQ(kit.reports.size(), 1u);
    GetFontHandle(2, 31, 5, 0, 1);
    EXPECT_EQ(kit.reports.size(), 2u);
    kit.failuresLeft = 0;
}

// A face that no creation can draw is reported once per slot and size until
// the slot's face is set again, by a script or by the title set-up.
TEST_F(FontSlots, SettingAFaceAgainRenewsItsFailureReport)
{
    kit.installed = {"Meiryo", "Chosen"};
    Setup(1);
    kit.failuresLeft = -1;
    const auto failed = [](const char* face) { return std::string(face) + " / This font was not generable. / "; };
    struct Step {
        const char* what;
        std::function<void()> before;
        int32_t pixelSize;
        std::vector<std::string> reports; // reported by this step's request
    };
    // The steps run in order on shared state. After a reported failure, slot 2 falls back to
    // Meiryo, so a new size reports Meiryo. Setting slot 1 leaves slot 2's record alone. Setting
    // slot 2 again, or reapplying saved faces, restores "Chosen" and renews the size-30 report.
    // The title set-up puts the fallback back in slot 2.
    const std::vector<Step> steps = {
        {"a script sets slot 2", [] { SetFontSlotFace(2, "Chosen"); }, 30, {failed("Chosen")}},
        {"the same request", [] {}, 30, {}},
        {"another size", [] {}, 31, {failed("Meiryo")}},
        {"another slot is set", [] { SetFontSlotFace(1, "Chosen"); }, 30, {}},
        {"slot 2 is set again", [] { SetFontSlotFace(2, "Chosen"); }, 30, {failed("Chosen")}},
        {"and its other size", [] {}, 31, {failed("Meiryo")}},
        {"a loaded game's faces", [] { ApplySavedFontFaces(); }, 30, {failed("Chosen")}},
        {"the title set-up", [this] { Setup(1); }, 30, {failed("Meiryo")}},
    };
    for (const Step& step : steps) {
        step.before();
        kit.reports.clear();
        EXPECT_EQ(GetFontHandle(2, step.pixelSize, 5, 0, 1), 0) << step.what;
        EXPECT_EQ(kit.reports, step.reports) << step.what;
    }
    kit.failuresLeft = 0;
}

// Without a set-up, the cache state is written directly. Slot 7 becomes 0, size 100000 is held to
// 256 before the vector grows (257 entries, sizes 0 to 256), and edge 12 becomes 9. Mode 3 is
// stored under default mode 1, whose second type 0x23 the non-zero edge picks. Negative slot, size
// and edge become 0, 1 and 0.
TEST_F(FontSlots, RequestsOutOfRangeAreHeldBeforeTheVectorGrows)
{
    FontCache.faceNames = {"Slot0", "Slot1", "Slot2", "Slot3"};
    FontCache.defaultMode = 1;
    FontCache.renderTypes = {0x22, 0x23};
    EXPECT_GT(GetFontHandle(7, 100000, 5, 12, 3), 0);
    EXPECT_EQ(LongestVector(), 257u);
    EXPECT_EQ(FontCache.handles[0][9][1].size(), 257u);
    ASSERT_EQ(kit.creations.size(), 1u);
    EXPECT_EQ(kit.creations[0].face, "Slot0");
    EXPECT_EQ(kit.creations[0].pixelSize, 256);
    EXPECT_EQ(kit.creations[0].edge, 9);
    EXPECT_EQ(kit.creations[0].renderType, 0x23);
    GetFontHandle(-1, -20, 5, -3, 0);
    EXPECT_EQ(kit.creations.back().face, "Slot0");
    EXPECT_EQ(kit.creations.back().pixelSize, 1);
    EXPECT_EQ(kit.creations.back().edge, 0);
}

// SetFontSlotFace takes slots 0 to 4 and clears the cache once per call. It records the requested
// face and a state: 1 installed, -1 missing, 0 empty. In slots 0 to 3 an installed face replaces
// the slot's face. A missing or empty one restores the game data's face, which is empty for slot
// 0. Slot 4 sets the base face, falling back to Meiryo.
TEST_F(FontSlots, SlotFacesOfScriptsAndSavedGames)
{
    kit.installed = {"Meiryo", "Chosen"};
    BasicGameData.FontFaceName(1) = "Game Face";
    Setup(1);
    struct Case {
        int32_t slot;
        const char* face;
        int32_t state;
        const char* faceName; // slots 0-3: the slot's face; slot 4: the extra face
    };
    for (Case c : {Case{1, "Chosen", 1, "Chosen"}, Case{1, "Missing", -1, "Game Face"}, Case{1, "", 0, "Game Face"},
                   Case{0, "Chosen", 1, "Chosen"}, Case{0, "", 0, ""}, Case{4, "Chosen", 1, "Chosen"},
                   Case{4, "Missing", -1, "Meiryo"}, Case{4, "", 0, "Meiryo"}}) {
        const int clears = kit.releases;
        EXPECT_TRUE(SetFontSlotFace(c.slot, c.face));
        EXPECT_EQ(kit.releases, clears + 1);
        EXPECT_EQ(SystemState.fontFaces[static_cast<size_t>(c.slot)], c.face);
        EXPECT_EQ(SystemState.fontSlotFlags[static_cast<size_t>(c.slot)], c.state) << c.slot << " " << c.face;
        if (c.slot < 4) {
            EXPECT_EQ(FontCache.faceNames[static_cast<size_t>(c.slot)], c.faceName) << c.slot << " " << c.face;
        } else {
            EXPECT_EQ(SystemState.baseFontFace, c.faceName) << c.face;
        }
    }
    EXPECT_FALSE(SetFontSlotFace(5, "Chosen"));
    EXPECT_FALSE(SetFontSlotFace(-1, "Chosen"));

    // A loaded game's requests are applied again, which recomputes the
    // states and the extra face; a short saved list is padded.
    SystemState.fontFaces = {"Chosen", "Missing", ""};
    // A saved list shorter than five entries is padded with zeros, as the expected states below
    // show.
    SystemState.fontSlotFlags = {0};
    SystemState.baseFontFace = "stale";
    ApplySavedFontFaces();
    // "Missing" leaves slot 1 on its game face, and with no request for slot 4 the base face is
    // recomputed to the fallback, replacing "stale".
    EXPECT_EQ(SystemState.fontSlotFlags, (std::vector<int32_t>{1, -1, 0, 0, 0}));
    EXPECT_EQ(FontCache.faceNames[0], "Chosen");
    EXPECT_EQ(FontCache.faceNames[1], "Game Face");
    EXPECT_EQ(SystemState.baseFontFace, "Meiryo");
}

// Keeps the base fixture's resets but detaches the recording kit and loads the test fonts, so
// handles come from the platform. TearDown releases them and clears the default face before the
// base TearDown runs.
class RealFontService : public FontSlots {
protected:
    void SetUp() override
    {
        FontSlots::SetUp();
        SetFontKit(nullptr);
        testsupport::UseTestFonts();
    }
    void TearDown() override
    {
        ClearFontHandles();
        platform::SetDefaultFontFace("");
        FontSlots::TearDown();
    }
};

TEST_F(RealFontService, GameLanguageChoosesFacesThatDrawItsScript)
{
    struct Case {
        int language;
        const char* face;
        const char* text;
    };
    // Each language's fallback face must draw its script. More than 40 coverage values above 200
    // shows the glyphs are actually inked. Mode -1 asks for the default mode.
    for (Case c : {Case{2, "Malgun Gothic", "한글"}, Case{1, "Meiryo", "あ字"}, Case{5, "Arial", "Ag"}}) {
        Setup(c.language);
        EXPECT_EQ(FontCache.fallbackFace, c.face);
        const int32_t handle = GetFontHandle(0, 24, 5, 0, -1);
        ASSERT_TRUE(platform::IsFontHandleValid(handle));
        platform::RasterText r = platform::RasteriseTextWithFont(c.text, handle);
        const int inked = static_cast<int>(std::count_if(r.coverage.begin(), r.coverage.end(), [](uint8_t v) { return v > 200; }));
        EXPECT_GT(inked, 40) << c.text;
    }
}

} // namespace
