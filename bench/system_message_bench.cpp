// The status line and the test-play overlays look their texts up and format
// them every frame; these measure one lookup and one formatted title.
#include "messages/system_message.h"

#include <benchmark/benchmark.h>

static void BM_GetSystemMessage(benchmark::State& state)
{
    MessageLanguage = 1;
    for (auto _ : state) benchmark::DoNotOptimize(GetSystemMessage("処理地点:【"));
}
BENCHMARK(BM_GetSystemMessage);

static void BM_FormatStatusLineTitle(benchmark::State& state)
{
    MessageLanguage = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatSystemMessage(
            "FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s", 60, 3LL,
            4LL, "NoSkip", 60, 10, 20, 5, 12, 3, "3.4ms|||"));
    }
}
BENCHMARK(BM_FormatStatusLineTitle);
