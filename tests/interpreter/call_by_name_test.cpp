// Command 300: common events called by name, and ".common" files imported
// into the list and called.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/startup.h"
#include "data/common_event.h"
#include "data/variable_store.h"
#include "files/path_utilities.h"
#include "map/game_map.h"
#include "runtime/frame_services.h"
#include "tests/interpreter/harness.h"
#include "tools/gamekit/data_files.h"

namespace interpreter_test {
namespace {

namespace fs = std::filesystem;
using gamekit::VariableOperation;
using gamekit::Wait;

// These are variable numbers. V0 and V1 are plain variables and S1 is a string variable.
// COMMON_SELF is the base of the common-event self variables, laid out as COMMON_SELF + event *
// 100 + slot, so event 5's slot 0 is 15000500.
constexpr int32_t V0 = 2000000;
constexpr int32_t V1 = 2000001;
constexpr int32_t S1 = 3000001;
// These are flag-word bits of command 300's second number. RETURN_WANTED asks for the callee's
// return value. STRING0_FROM_TEXT takes string argument 0 from the command's text 1 instead of
// from a variable.
constexpr int32_t RETURN_WANTED = 1 << 24;
constexpr int32_t STRING0_FROM_TEXT = 1 << 12;
constexpr int32_t COMMON_SELF = 15000000;
// The harness holds 20 common events, so the first imported event gets number 20.
constexpr int HARNESS_EVENTS = 20;

// These are exact first report lines that the tests compare against.
const char* PARALLEL_ERROR = "【エラー】並列イベント中では.commonファイルの読み込みはできません。";
const char* TEST_PLAY_WARNING = "【テストプレイ専用メッセージ】.commonファイル読み込み機能は2.00でサポート対象外になりました。";
const char* DEPTH_ERROR = "コモン挿入：500階層以上呼び出そうとしています！処理を見直してください。";

// Builds command 300 with the event name as text 0, so any extra texts start at text 1. The
// default args {0, 0} mean a flag word of 0: no numbers, no strings and no return.
Cmd CallByName(const std::string& name, std::vector<int32_t> args = {0, 0}, std::vector<std::string> texts = {})
{
    texts.insert(texts.begin(), name);
    return Cmd(300, std::move(args), 0, std::move(texts));
}

// Builds a named common event from a command table, in the form written into .common files.
CommonEventData NamedEvent(const std::string& name, const std::vector<Cmd>& table)
{
    CommonEventData e;
    e.Name = name;
    e.Commands = MakeCommands(table);
    return e;
}

TEST(CallByNameTest, ArgumentsRunAndReturn)
{
    Harness h;
    h.SetVar(V0, 20);
    h.SetText(S1, "from S1");
    // Event 5 is found only by its name "Heal". Its return variable 1 means self slot 1 is handed
    // back to the caller.
    h.SetCommonEvent(5, {Probe()}, "Heal").ReturnVariable = 1;
    // n = 2 (10 and V0), m = 1 (S1), the return into V1.
    h.SetCommonEvent(0, {CallByName("Heal", {0, 2 | (1 << 4) | RETURN_WANTED, 10, V0, S1, V1}), Probe()});
    EXPECT_TRUE(h.RunCommonEvent(0));
    // Numbers land in event 5's self slots 0 and 1, and the string in slot 5, the first string
    // slot. So 10 and V0's 20 go to 15000500 and 15000501, and "from S1" goes to 15000505.
    EXPECT_EQ(h.Var(COMMON_SELF + 500), 10);
    EXPECT_EQ(h.Var(COMMON_SELF + 501), 20);
    EXPECT_EQ(h.Text(COMMON_SELF + 505), "from S1");
    // The callee ran before the caller's next line, and returned self 1.
    EXPECT_EQ(h.ProbeCommonEvents(), (std::vector<int32_t>{5, 0}));
    // Self slot 1 held 20, so V1 receives 20 when the callee ends.
    EXPECT_EQ(h.Var(V1), 20);
}

TEST(CallByNameTest, ATextArgumentStillTakesItsSlot)
{
    Harness h;
    h.SetText(S1, "second");
    h.SetCommonEvent(5, {}, "Heal").ReturnVariable = 0;
    // n = 1, m = 2; string 0 from the command's text 1, string 1 from
    // argument 5; the return target is argument 6.
    h.SetCommonEvent(
        0, {CallByName("Heal", {0, 1 | (2 << 4) | STRING0_FROM_TEXT | RETURN_WANTED, 7, 0, S1, V1}, {"first"})});
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.Text(COMMON_SELF + 505), "first");
    EXPECT_EQ(h.Text(COMMON_SELF + 506), "second");
    // Return variable 0 hands back self slot 0, which received the number argument 7.
    EXPECT_EQ(h.Var(V1), 7);
}

TEST(CallByNameTest, UnknownNamesDoNothing)
{
    Harness h;
    h.SetCommonEvent(5, {Probe()}, "Heal");
    // An empty name is tried as well. Neither call runs anything or reports, so only the caller's
    // own probe is recorded.
    h.SetCommonEvent(0, {CallByName("Nobody"), CallByName(""), Probe()});
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.ProbeCommonEvents(), (std::vector<int32_t>{0}));
    EXPECT_TRUE(h.Errors().empty());
}

TEST(CallByNameTest, DepthAboveFiveHundredIsRefused)
{
    Harness h;
    h.SetCommonEvent(5, {Probe()}, "Heal");
    h.SetCommonEvent(0, {CallByName("Heal")});
    h.Start();
    h.Main().StartCommonEvent(1, 0);
    // The run is started first and its depth forced to 501 before the frame. The name call
    // therefore sees a depth already past 500 and is refused with DEPTH_ERROR, and Heal's probe
    // never fires.
    h.Main().callDepth = 501;
    h.RunFrame();
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1, DEPTH_ERROR);
    EXPECT_TRUE(h.ProbeCommonEvents().empty());
}

// ".common" files in the harness's game folder.
class CommonFileTest : public ::testing::Test {
protected:
    // Points the program folder at the harness's game folder so .common names resolve there.
    // TearDown puts the saved folder back so later tests see the usual folder.
    void SetUp() override
    {
        savedFolder = GetExeFolderUtf8();
        SetExeFolder(ExeFolder);
    }
    void TearDown() override { SetExeFolder(savedFolder); }
    // Serialises the events in .common form and writes the bytes to path.
    void WriteCommonFile(const fs::path& path, const std::vector<CommonEventData>& events)
    {
        gamekit::WriteFileBytes(path, gamekit::WriteCommonFile(events));
    }
    fs::path Game() const { return fs::path(ExeFolder); }

    Harness h;
    std::string savedFolder;
};

TEST_F(CommonFileTest, AFileIsReadOnceAndItsNamesBecomeCallable)
{
    WriteCommonFile(Game() / "sub.common", {NamedEvent("SubA", {Probe()}), NamedEvent("SubB", {Probe()})});
    // Imported from a called event, whose own list lies in the growing list.
    h.SetCommonEvent(3, {CallByName("sub.common")});
    // Event 0 calls event 3 by number (500003), and event 3 imports the file by calling its name.
    h.SetCommonEvent(0, {{210, {500003, 0}}});
    EXPECT_TRUE(h.RunCommonEvent(0));
    // The file's two events are appended after the 20 harness events as 20 and 21. The file name
    // maps to its first event and each event name to its own number. Both self-variable stores
    // grow with the list.
    EXPECT_EQ(CommonEventList.size(), HARNESS_EVENTS + 2u);
    EXPECT_EQ(ImportedCommonFiles.at("sub.common"), HARNESS_EVENTS);
    EXPECT_EQ(CommonEventNameIndex.at("SubB"), HARNESS_EVENTS + 1);
    EXPECT_EQ(Variables.commonSelfNumbers.size(), HARNESS_EVENTS + 2u);
    EXPECT_EQ(Variables.commonSelfStrings.size(), HARNESS_EVENTS + 2u);

    // Rewritten on disk: the second call still runs the first import.
    WriteCommonFile(Game() / "sub.common", {NamedEvent("Other", {}), NamedEvent("More", {}), NamedEvent("X", {})});
    // Calling the file name again does not reread the file; it runs the first imported event, 20,
    // once more, and SubB runs 21. The leading 20 in the probes comes from the first run's import
    // call.
    h.SetCommonEvent(1, {CallByName("sub.common"), CallByName("SubB")});
    EXPECT_TRUE(h.RunCommonEvent(1));
    EXPECT_EQ(CommonEventList.size(), HARNESS_EVENTS + 2u);
    EXPECT_EQ(h.ProbeCommonEvents(), (std::vector<int32_t>{HARNESS_EVENTS, HARNESS_EVENTS, HARNESS_EVENTS + 1}));
    // Names from the rewritten file never enter the index.
    EXPECT_EQ(CommonEventNameIndex.count("Other"), 0u);
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(CommonFileTest, OnlyTheMainRunImportsAndTestPlayWarnsEachTime)
{
    WriteCommonFile(Game() / "sub.common", {NamedEvent("SubA", {})});
    h.SetCommonEvent(1, {CallByName("sub.common")});
    h.AddParallelCommonEvent(1);
    h.SetTestPlay(true);
    // Exactly two test-play warnings and one PARALLEL_ERROR are expected, and the list grows by
    // one event. So the file is imported once, from the main run, and the parallel call imports
    // nothing.
    h.SetCommonEvent(0, {CallByName("sub.common"), CallByName("sub.common")});
    h.Start();
    h.Main().StartCommonEvent(1, 0);
    h.RunFrame();
    std::vector<std::string> lines;
    for (const Report& r : h.Errors()) lines.push_back(r.line1);
    EXPECT_EQ(lines, (std::vector<std::string>{TEST_PLAY_WARNING, TEST_PLAY_WARNING, PARALLEL_ERROR}));
    EXPECT_EQ(CommonEventList.size(), HARNESS_EVENTS + 1u);
}

TEST_F(CommonFileTest, FilesOutsideTheGameAreNotImported)
{
    // The file sits in the parent of the game folder. It is named once by a relative path through
    // .. and once by an absolute path, and a third name points at no file at all.
    WriteCommonFile(Game().parent_path() / "x.common", {NamedEvent("Out", {Probe()})});
    const std::string absolute = (Game().parent_path() / "x.common").string();
    h.SetCommonEvent(0, {CallByName("../x.common"), CallByName(absolute), CallByName("missing.common")});
    EXPECT_TRUE(h.RunCommonEvent(0));
    // None of the three names imports anything, and none produces a report.
    EXPECT_EQ(CommonEventList.size(), static_cast<size_t>(HARNESS_EVENTS));
    EXPECT_TRUE(ImportedCommonFiles.empty());
    EXPECT_TRUE(h.reports.empty());
    // The file was written outside the game folder, so the test deletes it itself.
    fs::remove(Game().parent_path() / "x.common");
}

TEST_F(CommonFileTest, ImportedNamesLastUntilTheListIsLoadedAgain)
{
    // The restart loader reads Data/BasicData/CommonEvent.dat under the game folder; here that
    // file holds two events, Start and Clock.
    DataFolderName = "Data/";
    fs::create_directories(Game() / "Data/BasicData");
    gamekit::WriteFileBytes(Game() / "Data/BasicData/CommonEvent.dat",
                            gamekit::WriteCommonEventDat({NamedEvent("Start", {}), NamedEvent("Clock", {})}));
    WriteCommonFile(Game() / "sub.common", {NamedEvent("SubA", {})});
    constexpr int32_t S0 = 3000000;
    // Command 122 with the <<GET_COMMONEVENT_ID_FROM_NAME>> text writes the number of the named
    // event into S0 as text. SubA was imported first, so it is 20.
    const Cmd ask(122, {S0, 0x500}, 0, {"<<GET_COMMONEVENT_ID_FROM_NAME>>SubA"});
    h.SetCommonEvent(0, {CallByName("sub.common"), ask});
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.Text(S0), std::to_string(HARNESS_EVENTS));

    // The restart after a return to the title loads CommonEvent.dat again:
    // the imported event and its file are forgotten, the file's names too.
    ASSERT_TRUE(GetFrameServices().LoadCommonEventsForRestart());
    EXPECT_EQ(CommonEventList.size(), 2u);
    EXPECT_TRUE(ImportedCommonFiles.empty());
    EXPECT_EQ(CommonEventNameIndex, (std::map<std::string, int32_t>{{"Start", 0}, {"Clock", 1}}));
    // After the reload only the .dat names exist, so Clock is looked up as "1".
    CommonEventList[0].Commands = MakeCommands({{122, {S0, 0x500}, 0, {"<<GET_COMMONEVENT_ID_FROM_NAME>>Clock"}}});
    EXPECT_TRUE(h.RunCommonEvent(0));
    EXPECT_EQ(h.Text(S0), "1");
}

// Running interpreters name their lists by number: growing the list under
// them (three imports) leaves them running their own commands, and their
// self variables where they were.
TEST_F(CommonFileTest, RunningEventsKeepRunningWhileImportsGrowTheList)
{
    for (const char* file : {"a.common", "b.common", "c.common"}) {
        // Each imported event counts its calls in its own self variable 1.
        WriteCommonFile(Game() / file, {NamedEvent(file, {VariableOperation(1600001, 1, 0, 0x100)})});
    }
    // A parallel event counts frames in its self variable 0.
    h.SetCommonEvent(1, {VariableOperation(1600000, 1, 0, 0x100), Wait(1)});
    h.AddParallelCommonEvent(1);
    // An autorun event (while V0 == 0) imports between its own steps.
    std::vector<Cmd> autorun;
    for (const char* file : {"a.common", "b.common", "c.common"}) {
        autorun.push_back(VariableOperation(1600000, 1, 0, 0x100));
        autorun.push_back(Wait(1));
        // There are two calls per file: the first imports and runs the event, the second only runs
        // it. Each imported event's self slot 1 therefore ends at 2.
        autorun.push_back(CallByName(file));
        autorun.push_back(CallByName(file));
    }
    // Setting V0 to 1 ends the autorun condition after the third file.
    autorun.push_back(VariableOperation(V0, 1, 0, 0));
    CommonEventData& ce = h.SetCommonEvent(2, autorun);
    ce.Trigger = 0x21;
    ce.ConditionVariable = V0;
    ce.ConditionValue = 0;
    h.Start();
    // Twelve frames cover the autorun's three waits and leave the parallel event counting frames
    // throughout.
    h.RunFrames(12);
    EXPECT_EQ(h.Var(V0), 1);
    ASSERT_EQ(CommonEventList.size(), HARNESS_EVENTS + 3u);
    ASSERT_EQ(Variables.commonSelfNumbers.size(), HARNESS_EVENTS + 3u);
    // Autorun event 2 counted its three steps in self 0, imported events 20 to 22 each counted two
    // calls, and parallel event 1 counted at least four frames. None of their variables moved when
    // the list grew beneath them.
    EXPECT_EQ(h.Var(COMMON_SELF + 200), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h.Var(COMMON_SELF + (HARNESS_EVENTS + i) * 100 + 1), 2) << i;
    EXPECT_GE(h.Var(COMMON_SELF + 100), 4);
    EXPECT_TRUE(h.Errors().empty());
}

} // namespace
} // namespace interpreter_test
