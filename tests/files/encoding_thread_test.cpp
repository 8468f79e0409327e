#include "files/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The download worker converts text while the main thread holds ring
// results; each thread has its own rings, so neither disturbs the other
// (and ThreadSanitizer builds see no race).
TEST(EncodingThreads, WorkerConversionsLeaveTheMainRingsIntact)
{
    std::vector<const char16_t*> wide;
    std::vector<const char*> narrow;
    std::vector<const char*> ints;
    for (int i = 0; i < 10; ++i) {
        std::string text = "main " + std::to_string(i);
        wide.push_back(Utf8ToWide(text.c_str()));
        narrow.push_back(Utf8ToCodePage(text.c_str(), "jpn_jpn.932"));
        ints.push_back(IntToText(i));
    }
    std::thread worker([] {
        for (int i = 0; i < 100000; ++i) {
            switch (i % 5) {
            case 0: Utf8ToWide("worker \xE3\x81\x82"); break;
            case 1: WideToCodePage(u"worker \u3042", "jpn_jpn.932"); break;
            case 2: CodePageToUtf8("worker \x82\xA0", nullptr, "jpn_jpn.932"); break;
            case 3: Utf8ToCodePage("worker", "KOR_KOR.949"); break;
            default: IntToText(-i); break;
            }
        }
    });
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(DecodeCodePage("\x82\xA0", 932), "\xE3\x81\x82");
    }
    worker.join();
    for (int i = 0; i < 10; ++i) {
        std::string text = "main " + std::to_string(i);
        EXPECT_EQ(std::u16string(wide[i]), Utf8ToUtf16(text));
        EXPECT_EQ(std::string(narrow[i]), text);
        EXPECT_EQ(std::string(ints[i]), std::to_string(i));
    }
}

} // namespace
