// One game played loose, packed one archive per folder of its data folder,
// and packed as one archive for the whole data folder: every file query
// and folder listing its script makes answers the same in all three, as a
// search of the game's folders answers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/variable_store.h"
#include "files/archive/archive_key_settings.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/archive_writer.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/demo_game.h"
#include "tools/gamekit/test_game.h"
#include "tools/testdriver/test_driver.h"

namespace {

namespace fs = std::filesystem;
using gamekit::Cmd;

constexpr int32_t DONE = 2000000;
constexpr int32_t FIRST_ANSWER = 3000000;
constexpr int32_t READ = 0x500, LIST = 0x700;
const std::string KEPT = "kept";

enum class Layout { Loose, ArchivePerFolder, OneArchive };

const char* Name(Layout layout)
{
    switch (layout) {
    case Layout::Loose: return "loose";
    case Layout::ArchivePerFolder: return "one archive per folder";
    case Layout::OneArchive: return "one archive for all";
    }
    return "";
}

struct Question {
    int32_t operation;
    std::string text;
    std::string answer; // what every layout gives
};

// The game's own files beside the demo's. An empty folder, a name with a
// second dot and one in capitals show how names and wildcards are matched.
void WriteTextFiles(const fs::path& data)
{
    for (const char* name : {"Text/a.txt", "Text/B.txt", "Text/note.dat", "Text/v1.2.txt", "Text/Sub/c.txt"})
        gamekit::WriteFileBytes(data / name, {'x'});
    fs::create_directories(data / "Text" / "Empty");
}

const std::vector<Question>& Questions()
{
    static const std::vector<Question> questions = {
        {READ, "<<GET_FILE_EXIST>>Data/Text/a.txt", "1"},
        {READ, "<<GET_FILE_EXIST>>DATA/text/A.TXT", "1"},
        {READ, "<<GET_FILE_EXIST>>Data\\Text\\B.txt", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/BasicData/Game.dat", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/Sub/../a.txt", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/./Text/./note.dat", "1"},
        {READ, "<<GET_FILE_EXIST>>Data", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/BasicData", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/Sub", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/Empty", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/*.txt", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/?.txt", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/note.*", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/BasicData/*.dat", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/Empty/*", "1"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/*.png", "0"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/Sub/*.dat", "0"},
        // A star stops at the first dot after it: no match past a second one.
        {READ, "<<GET_FILE_EXIST>>Data/Text/v*.txt", "0"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/none.txt", "0"},
        {READ, "<<GET_FILE_EXIST>>Data/Nothing/a.txt", "0"},
        {READ, "<<GET_FILE_EXIST>>Data/Text/a.txt/x", "0"},
        // An archive is the folder it stands for, never a file of its own.
        {READ, "<<GET_FILE_EXIST>>Data/BasicData.zorv", "0"},
        {READ, "<<GET_FILE_EXIST>>Data.zorv", "0"},
        {LIST, "Data/Text", "a.txt\nB.txt\nEmpty\nnote.dat\nSub\nv1.2.txt"},
        {LIST, "data\\text\\sub", "c.txt"},
        {LIST, "Data/Text/Empty", ""},
        {LIST, "Data/Text/a.txt", "<<ERROR>>"},
        {LIST, "Data/Nothing", KEPT},
    };
    return questions;
}

// The listings whose answers depend on the demo's files: the same in
// every layout, and as the loose folder holds them.
const std::vector<std::string>& FolderListings()
{
    static const std::vector<std::string> folders = {"Data", ""};
    return folders;
}

std::vector<Cmd> Script()
{
    std::vector<Cmd> script;
    int32_t target = FIRST_ANSWER;
    auto ask = [&](int32_t operation, const std::string& text) {
        script.push_back(Cmd(122, {target, 0, 0}, 0, {KEPT}));
        script.push_back(Cmd(122, {target, operation, 0}, 0, {text}));
        ++target;
    };
    for (const Question& q : Questions()) ask(q.operation, q.text);
    for (const std::string& folder : FolderListings()) ask(LIST, folder);
    script.push_back(gamekit::VariableOperation(DONE, 1, 0, 0));
    return script;
}

void Pack(const fs::path& folder, const fs::path& archive)
{
    std::vector<gamekit::ArchiveItem> items;
    ASSERT_TRUE(gamekit::ReadArchiveItems(folder, 932, items)) << folder;
    gamekit::ArchiveWriteOptions options;
    options.keyString = ArchiveKeySettings::KeyStringForKind(0);
    gamekit::WriteFileBytes(archive, gamekit::WriteArchive(items, options));
    fs::remove_all(folder);
}

void WriteGame(const fs::path& game, Layout layout)
{
    gamekit::DemoGameOptions demo;
    demo.writeMusic = false;
    demo.writeMidi = false;
    demo.playMusic = false;
    gamekit::WriteDemoGame(game, demo);
    WriteTextFiles(game / "Data");
    gamekit::WriteCommonEvents(game, {gamekit::AutorunCommonEvent(0, "Ask", Script(), DONE)});
    if (layout == Layout::OneArchive) Pack(game / "Data", game / "Data.zorv");
    if (layout == Layout::ArchivePerFolder) {
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(game / "Data"))
            if (entry.is_directory()) folders.push_back(entry.path());
        for (const fs::path& folder : folders) Pack(folder, folder.string() + ".zorv");
    }
}

std::vector<std::string> Answers(Layout layout)
{
    testsupport::TempFolder game("search");
    WriteGame(game.Path(), layout);
    testdriver::DriverOptions options;
    options.gameFolder = game.Str();
    options.frames = 5;
    const auto result = testdriver::RunGameHeadless(options);
    EXPECT_EQ(result.exitStatus, 0) << Name(layout);
    EXPECT_EQ(Variables.GetVariable(DONE), 1) << Name(layout);
    std::vector<std::string> answers;
    const size_t count = Questions().size() + FolderListings().size();
    for (size_t i = 0; i < count; ++i)
        answers.push_back(Variables.GetStringVariable(FIRST_ANSWER + static_cast<int32_t>(i)));
    return answers;
}

// The entries of a loose folder of the game as a listing gives them.
std::string ListingOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    const auto folded = [](std::string name) {
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return name;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : "\n") + name;
    return text;
}

TEST(FileSearchDriver, LooseAndPackedGamesAnswerAlike)
{
    const std::vector<std::string> loose = Answers(Layout::Loose);
    const size_t questions = Questions().size();
    ASSERT_EQ(loose.size(), questions + FolderListings().size());
    for (size_t i = 0; i < questions; ++i) EXPECT_EQ(loose[i], Questions()[i].answer) << Questions()[i].text;

    // The data folder as the demo writes it, with the text files.
    testsupport::TempFolder reference("search");
    WriteGame(reference.Path(), Layout::Loose);
    EXPECT_EQ(loose[questions], ListingOf(reference.Path() / "Data"));
    EXPECT_NE(loose[questions + 1].find("Data"), std::string::npos);

    for (const Layout packed : {Layout::ArchivePerFolder, Layout::OneArchive}) {
        const std::vector<std::string> answers = Answers(packed);
        ASSERT_EQ(answers.size(), loose.size()) << Name(packed);
        for (size_t i = 0; i < questions; ++i)
            EXPECT_EQ(answers[i], loose[i]) << Name(packed) << ": " << Questions()[i].text;
        for (size_t i = 0; i < FolderListings().size(); ++i)
            EXPECT_EQ(answers[questions + i], loose[questions + i]) << Name(packed) << ": \"" << FolderListings()[i] << '"';
    }
}

} // namespace
