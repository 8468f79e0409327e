/*
 * Tests the system message catalogue: every entry's narrow and wide keys, lookup by key in the
 * Japanese and English sets, and the miss text "<ERROR STRING>". MessageLanguage is a shared
 * setting, so each test that changes it holds a LanguageGuard that puts the old value back.
 * GetSystemMessage hands back pointers into a ring of slots, and the last tests pin how many slots
 * it keeps, that misses leave it alone, and that wide results and SystemMessage's copies do not
 * use it.
 */
#include "messages/catalogue.h"
#include "messages/system_message.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Restores the message language a test changed.
class LanguageGuard {
public:
    // The value is saved at construction and restored in the destructor, so a test that fails
    // part-way still hands the next test its original language.
    LanguageGuard() : saved_(MessageLanguage.load()) {}
    ~LanguageGuard() { MessageLanguage.store(saved_); }

private:
    // Holds the language read by load(); it is written back with store() in the destructor.
    int saved_;
};

std::string Portable(std::string_view key)
{
    std::string text(key);
    // Each "%I64d" (five characters) becomes "%lld"; the search restarts from the start of the
    // string, which still ends because the replacement never contains the pattern. Example:
    // "%I64d件" becomes "%lld件".
    for (size_t at; (at = text.find("%I64d")) != std::string::npos;) text.replace(at, 5, "%lld");
    return text;
}

std::u16string Portable(std::u16string_view key)
{
    std::u16string text(key);
    // Same rewrite as the narrow overload, on UTF-16 text.
    for (size_t at; (at = text.find(u"%I64d")) != std::u16string::npos;) text.replace(at, 5, u"%lld");
    return text;
}

} // namespace

TEST(catalogue_data, HoldsEveryEntryOnceWithEnglish)
{
    auto entries = CatalogueEntries();
    // The count pins the table's size, so adding or dropping an entry must update it.
    ASSERT_EQ(entries.size(), 711u);
    std::set<std::string_view> keys;
    std::set<std::u16string_view> wideKeys;
    for (const auto& e : entries) {
        // insert's second member is false on a duplicate, which flags a key that appears twice.
        EXPECT_TRUE(keys.insert(e.key).second) << e.key;
        EXPECT_TRUE(wideKeys.insert(e.keyW).second) << e.key;
        EXPECT_FALSE(e.english.empty()) << e.key;
        EXPECT_FALSE(e.englishW.empty()) << e.key;
        // Both indexes lead back to this very entry.
        EXPECT_EQ(FindCatalogueEntry(e.key), &e) << e.key;
        EXPECT_EQ(FindCatalogueEntry(e.keyW), &e) << e.key;
    }
}

TEST(catalogue_data, JapaneseSetYieldsEachKeyItselfOrItsOwnWording)
{
    LanguageGuard guard;
    MessageLanguage = 0;
    const std::string_view noMidiLibrary =
        "実行ファイルの場所に「 GuruGuruSMF4.dll 」が見つかりませんでした。\r\nMIDI再生なしで起動します。";
    int portableForms = 0;
    for (const auto& e : CatalogueEntries()) {
        // In the Japanese set a key's text is the key itself with "%I64d" made portable.
        std::string expected = Portable(e.key);
        std::u16string expectedW = Portable(e.keyW);
        // Counts the entries whose key the portable rewrite changed.
        portableForms += expected != e.key;
        if (e.key == noMidiLibrary) {
            // The key names the Windows MIDI library; this platform needs a
            // SoundFont, and says so in the key's place.
            expected = "General MIDI のサウンドフォント（.sf2）が見つかりませんでした。\r\nDebian パッケージ "
                       "fluid-soundfont-gm で導入できます。\r\nMIDI再生なしで起動します。";
            expectedW = u"General MIDI のサウンドフォント（.sf2）が見つかりませんでした。\r\nDebian パッケージ "
                        u"fluid-soundfont-gm で導入できます。\r\nMIDI再生なしで起動します。";
        }
        // The narrow, wide-key and wide-result lookups and SystemMessage must all agree for the
        // same entry.
        EXPECT_EQ(GetSystemMessage(e.key), expected);
        EXPECT_EQ(GetSystemMessage(e.keyW), expected);
        EXPECT_EQ(std::u16string_view(GetSystemMessageW(e.key)), expectedW) << e.key;
        EXPECT_EQ(SystemMessage(e.key), expected);
    }
    // Only the status-line title carries "%I64d".
    EXPECT_EQ(portableForms, 1);
    // "Meiryo" stays as is in the Japanese set, while the English set maps it to "MS Gothic".
    EXPECT_STREQ(GetSystemMessage("Meiryo"), "Meiryo");
}

TEST(catalogue_data, EnglishSetGivesEachKeysText)
{
    LanguageGuard guard;
    MessageLanguage = 1;
    struct Case {
        const char* key;
        const char* english;
    };
    // Each case keeps the English text exactly as stored, including its spacing and wording, since
    // lookups compare the text character for character.
    const Case cases[] = {
        {"エラー", "Error"},
        {"←", "←"},
        {"↓", "↓"},
        {"Meiryo", "MS Gothic"},
        {"□ ", "|"},
        {"■ ", "/"},
        {"■", "@"},
        {"★", "*"},
        {"行 %d 】", "Live %d] "},
        {"Delay Reset", "Reset Delay"},
        {"New", "New"},
        {"MIDI読み込みエラー", "MIDI Read Error"},
        {"【ピクチャ表示】ファイル読み込みエラー", "[Picture display] File Read Error"},
        {"ボタン1", "Button 1"},
        {"ボタン15", "Button 15"},
        {"左上", "LU"},
        {"中心", "Center"},
        {"中央下", "CB"},
        {"低スペック用/ガクガク", "Low Spec / Rough"},
        {" ｺﾓﾝ", "Common"},
        {"音声ファイル読み込みエラー", "Sound File Rear Error"},
        {"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。",
         "Cannot write to Game.ini \r\nCheck Access Permission settings."},
        {"エラー：\\v[の「]」が見つかりません", "ERROR: Cannot find \\v[ of ]"},
        {"Proxy アドレス[例:proxy.example.com]", "Proxy address[e.g. proxy.example.com]"},
        {"BGM音量補正[%]", "BGM volume scale[%]"},
        // The key names the Windows MIDI library; here what is missing is a
        // SoundFont, and the player is told which package brings one.
        {"実行ファイルの場所に「 GuruGuruSMF4.dll 」が見つかりませんでした。\r\nMIDI再生なしで起動します。",
         "No General MIDI SoundFont (.sf2) was found.\r\nThe Debian package fluid-soundfont-gm installs "
         "one.\r\nStarting without MIDI playback."},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(GetSystemMessage(c.key), c.english) << c.key;
        EXPECT_EQ(SystemMessage(c.key), c.english) << c.key;
    }
    // A wide key yields a wide result, and a wide key can also give the narrow text.
    EXPECT_EQ(std::u16string_view(GetSystemMessageW(u"エラー")), u"Error");
    EXPECT_STREQ(GetSystemMessage(u"ボタン15"), "Button 15");
}

TEST(catalogue_data, GameIniTextCarriesTheLanguagesComment)
{
    LanguageGuard guard;
    // The key is the whole Game.ini template, so the message's formatting arguments are passed
    // after it to FormatSystemMessage.
    const char* key =
        "Start=%d\nSoftModeFlag=%d\nWindowModeFlag=%d\nSEandBGM=%d  # 0:SE･BGMなし 1:SEのみ "
        "2:BGMのみ 3:SE+BGMあり\nFrameSkip=%d\nProxy=%s\nProxyPort=%s\nScreenShotFlag=%d\n"
        "F12_Reset=%d\nDisplay_Number=%d\nOld_DirectX_Use=%d\nClipBoard_Use=%d\n"
        "MainText_to_ClipBoard=%d\n";
    MessageLanguage = 1;
    // With English selected, the comment after SEandBGM comes out in English while the value 3 is
    // filled in from the arguments.
    std::string english = FormatSystemMessage(key, 0, 0, 1, 3, 1, "", "", 1, 1, 0, 0, 0, 0);
    EXPECT_NE(english.find("SEandBGM=3  # 0:No Sound 1:Only SE 2:Only BGM 3:SE+BGM ON\n"),
              std::string::npos);
    MessageLanguage = 0;
    std::string japanese = FormatSystemMessage(key, 0, 0, 1, 3, 1, "", "", 1, 1, 0, 0, 0, 0);
    EXPECT_NE(japanese.find("SEandBGM=3  # 0:SE･BGMなし"), std::string::npos);
}

TEST(catalogue_data, NearMissesAreNotFound)
{
    LanguageGuard guard;
    for (int language : {0, 1}) {
        MessageLanguage = language;
        // A missing trailing space, a trailing space too many, half-width for
        // full-width, a missing line feed, and one backslash too many.
        for (const char* key : {"□", "エラー ", "ｴﾗｰ", "行", "マップEv %d", "Main 初期化開始",
                                "エラー：\\\\v[の「]」が見つかりません", ""}) {
            // All three lookup forms return the same miss text for a key that is not in the
            // catalogue.
            EXPECT_STREQ(GetSystemMessage(key), "<ERROR STRING>") << key;
            EXPECT_EQ(std::u16string_view(GetSystemMessageW(key)), u"<ERROR STRING>") << key;
            EXPECT_EQ(SystemMessage(key), "<ERROR STRING>") << key;
        }
    }
}

TEST(catalogue_lookup, OtherLanguagesFindNothingUntilSwitchedBack)
{
    LanguageGuard guard;
    // Any language other than 0 and 1 finds no entry, whether the key is narrow or wide.
    for (int language : {2, -1, 100}) {
        MessageLanguage = language;
        EXPECT_STREQ(GetSystemMessage("エラー"), "<ERROR STRING>");
        EXPECT_EQ(std::u16string_view(GetSystemMessageW("エラー")), u"<ERROR STRING>");
        EXPECT_EQ(std::u16string_view(GetSystemMessageW(u"エラー")), u"<ERROR STRING>");
        EXPECT_EQ(SystemMessage("エラー"), "<ERROR STRING>");
    }
    // Going back to 1 shows that the earlier misses left no state behind.
    MessageLanguage = 1;
    EXPECT_STREQ(GetSystemMessage("エラー"), "Error");
    EXPECT_EQ(std::u16string_view(GetSystemMessageW("エラー")), u"Error");
}

TEST(catalogue_lookup, WideResultOutlivesALanguageSwitch)
{
    LanguageGuard guard;
    MessageLanguage = 1;
    // The pointer is kept while the language switches and two more wide lookups run, and it must
    // still read "Error".
    const char16_t* english = GetSystemMessageW(u"エラー");
    MessageLanguage = 0;
    EXPECT_EQ(std::u16string_view(GetSystemMessageW(u"エラー")), u"エラー");
    EXPECT_EQ(std::u16string_view(GetSystemMessageW(u"読み込みエラー")), u"読み込みエラー");
    EXPECT_EQ(std::u16string_view(english), u"Error");
}

TEST(catalogue_lookup, RingKeepsThirtyFoundTexts)
{
    LanguageGuard guard;
    MessageLanguage = 1;
    std::vector<std::string> keys;
    for (int n = 1; n <= 15; ++n) keys.push_back("ボタン" + std::to_string(n));
    for (int n = 0; n <= 9; ++n) keys.push_back("テンキー" + std::to_string(n));
    for (const char* k : {"左上", "中心", "左下", "右上", "右下", "中央上"}) keys.push_back(k);
    // Thirty-one keys are one more than the ring holds, so the last lookup must reuse a slot.
    ASSERT_EQ(keys.size(), 31u);

    std::vector<const char*> results;
    std::vector<std::string> copies;
    for (const auto& k : keys) {
        results.push_back(GetSystemMessage(k));
        // Copies are taken at once, before any later lookup can reuse the slot the pointer refers
        // to.
        copies.push_back(results.back());
        ASSERT_NE(copies.back(), "<ERROR STRING>") << k;
    }
    // The 31st lookup reuses the 1st one's slot; the 2nd to 31st are intact.
    EXPECT_EQ(std::string(results[0]), copies[30]);
    EXPECT_NE(copies[0], copies[30]);
    for (size_t n = 1; n < 31; ++n) EXPECT_EQ(std::string(results[n]), copies[n]) << n;
}

TEST(catalogue_lookup, MissDoesNotMoveTheRing)
{
    LanguageGuard guard;
    MessageLanguage = 1;
    // Two misses and 29 hits after this lookup use 30 slots in all only if misses take none, so
    // the first text must survive.
    const char* first = GetSystemMessage("エラー");
    EXPECT_STREQ(GetSystemMessage("ありえないキー"), "<ERROR STRING>");
    EXPECT_STREQ(GetSystemMessage("エラー "), "<ERROR STRING>");
    for (int n = 0; n < 29; ++n) GetSystemMessage("読み込みエラー");
    EXPECT_STREQ(first, "Error");
    // SystemMessage hands out copies and leaves the ring alone too.
    EXPECT_EQ(SystemMessage("左上"), "LU");
    GetSystemMessage("左上");
    EXPECT_STREQ(first, "LU");
}
