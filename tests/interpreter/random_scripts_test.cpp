// Scripts made of random structural commands with random arguments,
// indents and jump lines: whatever damaged data holds, the interpreter runs
// it without a fault (the sanitizer build checks every access), every frame
// ends, the call chain and loop stacks stay within their bounds, and the
// only reports are the interpreter's own reports of bad scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "map/game_map.h"
#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

// What the interpreter says about these scripts: the beginnings of the
// first lines of its reports.
const std::string EXPECTED_REPORTS[] = {
    "1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります",
    "「変数」呼び出し時の呼び出しIDが不適切です",
    "チップ番号変換に失敗しました、開発者に連絡してください",
    "【エラー】コモンイベント呼び出しが500階層を超えたため",
    // A transition set-up naming a rule image the system database lacks.
    "【可変DB】エラー：存在しないタイプ番号",
};
// The database's reports, which begin with the processing point.
const std::string EXPECTED_DATABASE_REPORT = "DBの存在しない部分を読みに行こうとしました";

bool Expected(const std::string& line)
{
    return line.find(EXPECTED_DATABASE_REPORT) != std::string::npos ||
           std::any_of(std::begin(EXPECTED_REPORTS), std::end(EXPECTED_REPORTS),
                       [&](const std::string& start) { return line.rfind(start, 0) == 0; });
}

// The deepest chain of running children below `interpreter`, and checks of
// each one's loop stack against the lines it runs.
int ChainDepth(const Game_Interpreter& interpreter, size_t maxLines)
{
    EXPECT_LE(interpreter.loopIndents.size(), maxLines);
    EXPECT_EQ(interpreter.loopIndents.size(), interpreter.loopCounters.size());
    int deepest = 0;
    for (const Game_Interpreter& child : interpreter.children) deepest = std::max(deepest, 1 + ChainDepth(child, maxLines));
    return deepest;
}

TEST(RandomScriptsTest, RunWithoutAFault)
{
    const int32_t codes[] = {-1,  0,   102, 104, 105, 107, 111, 112, 160, 170, 171, 172, 176, 179, 180, 202,
                             210, 211, 212, 213, 230, 240, 241, 280, 401, 402, 420, 421, 498, 499, 999, 10001};
    const int32_t values[] = {-1, 0, 1, 2, 3, 7, 0x12, 0x10000, 500000, 500003, 600000, 600001, 1100000,
                              1600000, 1600005, 2000000, 3000000, 9190000, -1000000, INT32_MIN, INT32_MAX};
    std::mt19937 random(1234);
    std::set<std::string> seen;
    auto pick = [&](const auto& table) { return table[random() % std::size(table)]; };
    for (int round = 0; round < 30; ++round) {
        Harness h(6);
        h.commandBudget = 3000;
        h.AddMapEvent(1, {{210, {-1, 0}}, {211, {1, 0}}});
        for (int e = 0; e < 6; ++e) {
            std::vector<Cmd> script;
            const int lines = 1 + static_cast<int>(random() % 24);
            for (int i = 0; i < lines; ++i) {
                std::vector<int32_t> args(random() % 8);
                for (auto& a : args) a = pick(values);
                std::vector<std::string> texts;
                if (random() % 2) texts.push_back(random() % 2 ? "a" : "");
                script.emplace_back(pick(codes), args, static_cast<int>(random() % 7) - 2, texts);
            }
            h.SetCommonEvent(e, script);
            for (EventCommand& c : CommonEventList[static_cast<size_t>(e)].Commands) {
                if (random() % 4) continue;
                c.FastValues.resize(random() % 12);
                for (auto& v : c.FastValues) v = static_cast<int32_t>(random() % 40) - 5;
            }
        }
        CommonEventList[2].Trigger = 0x03;
        h.AddParallelCommonEvent(2);
        BookedCommonEventId = static_cast<int32_t>(random() % 6);
        h.RunFrames(3);
        // Lists shrink under the runs.
        CommonEventList.Resize(2);
        GameMap.data.Events.clear();
        h.RunFrames(2);

        EXPECT_EQ(h.frames, 5) << "round " << round;
        // Map-event calls don't count toward the common-event depth, so the
        // chain as a whole is bounded by its own limit.
        EXPECT_LE(ChainDepth(h.Main(), 32), MAX_CALL_CHAIN + 1) << "round " << round;
        // At most one report per command run, and the runaway guard's.
        EXPECT_LE(h.reports.size(), 5u * (static_cast<size_t>(h.commandBudget) + 1)) << "round " << round;
        for (const Report& r : h.Errors()) seen.insert(r.line1);
    }
    for (const std::string& line : seen) EXPECT_TRUE(Expected(line)) << "unexpected report: " << line;
}

} // namespace
} // namespace interpreter_test
