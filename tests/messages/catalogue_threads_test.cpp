#include "messages/system_message.h"
#include "runtime/game_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

// The download worker looks its failure texts up while the main thread goes
// on with its own lookups and may switch the language: each thread keeps its
// own ring, so neither overwrites a text the other still holds.
TEST(catalogue_threads, WorkerLookupsLeaveTheMainThreadsTextsAlone)
{
    const char* keys[] = {"ネット接続エラー：一時ファイルが作成できませんでした",
                          "アクセス制限などの設定をご確認ください",
                          "ファイル %s のダウンロードに失敗しました",
                          "ファイル %s のダウンロードが途中中断されてしまいました"};
    MessageLanguage = 1;
    std::string english[4];
    for (int n = 0; n < 4; ++n) english[n] = SystemMessage(keys[n]);

    std::atomic<int> lookups{0};
    std::atomic<int> badTexts{0};
    std::thread worker([&] {
        for (int n = 0; n < 100000; ++n) {
            std::string_view text = GetSystemMessage(keys[n % 4]);
            if (text != keys[n % 4] && text != english[n % 4]) ++badTexts;
            lookups.store(n + 1, std::memory_order_relaxed);
        }
    });
    int language = 1;
    const char* last = nullptr;
    // At least one pass even when the worker is scheduled first and races
    // past the half-way mark before this thread runs at all.
    do {
        language = 1 - language;
        MessageLanguage = language;
        last = GetSystemMessage("エラー");
        GetSystemMessageW(u"エラー");
    } while (lookups.load(std::memory_order_relaxed) < 50000);
    const std::string lastCopy = last;
    worker.join();

    EXPECT_EQ(badTexts.load(), 0);
    EXPECT_EQ(std::string(last), lastCopy);
    EXPECT_TRUE(lastCopy == "Error" || lastCopy == "エラー") << lastCopy;
    ResetGameState(ResetScope::Program);
}
