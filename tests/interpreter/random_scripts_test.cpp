// Scripts made of random structural commands with random arguments,
// indents and jump lines: whatever damaged data holds, the interpreter runs
// it without a fault (the sanitizer build checks every access).
#include <gtest/gtest.h>

#include <random>

#include "map/game_map.h"
#include "tests/interpreter/harness.h"

namespace interpreter_test {
namespace {

TEST(RandomScriptsTest, RunWithoutAFault)
{
    const int32_t codes[] = {-1,  0,   102, 104, 105, 107, 111, 112, 160, 170, 171, 172, 176, 179, 180, 202,
                             210, 211, 212, 213, 230, 240, 241, 280, 401, 402, 420, 421, 498, 499, 999, 10001};
    const int32_t values[] = {-1, 0, 1, 2, 3, 7, 0x12, 0x10000, 500000, 500003, 600000, 600001, 1100000,
                              1600000, 1600005, 2000000, 3000000, 9190000, -1000000, INT32_MIN, INT32_MAX};
    std::mt19937 random(1234);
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
    }
}

} // namespace
} // namespace interpreter_test
