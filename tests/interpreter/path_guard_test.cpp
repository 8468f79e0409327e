// One rule for every path that a script or the game's data names: the
// path as it reads once normalised, refused only when that leaves the
// folder it is named from. Each case runs through every place that takes
// such a path, with the file it names planted, and with a file planted
// wherever a refused name would lead if it were taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/startup.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/map_data.h"
#include "data/save/save_slot.h"
#include "files/path_utilities.h"
#include "picture/loaded_graphics.h"
#include "picture/picture_graphics.h"
#include "tests/interpreter/harness.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/map_fixture.h"

namespace interpreter_test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t S0 = 3000000;
constexpr int32_t READ = 0x500, WRITE = 0x600, LIST = 0x700, BASE64 = 0xE00;
constexpr int32_t CSV_EXPORT = 0x1000, CSV_IMPORT = 0;
const std::string KEPT = "kept";
const std::string TEXT = "in";

Cmd StringOperation(int32_t flags, const std::string& text) { return Cmd(122, {S0, flags, 0}, 0, {text}); }
Cmd System(int32_t sub, const std::string& text) { return Cmd(10001, {sub}, 0, {text}); }

// The image bytes the game's graphics are handed.
class ImageBytes : public PictureGraphics {
public:
    ImageBytes() { SetPictureGraphics(this); }
    ~ImageBytes() override { SetPictureGraphics(nullptr); }
    ImageBytes(const ImageBytes&) = delete;
    ImageBytes& operator=(const ImageBytes&) = delete;
    int CreateImageFromFileImage(const void* bytes, int64_t count) override
    {
        const auto* first = static_cast<const char*>(bytes);
        taken.emplace_back(first, first + count);
        return -1;
    }
    std::vector<std::string> taken;
};

// What a folder holds, entry by entry, links not followed.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        // Reports go to the error log whatever happens to the files.
        if (relative.find("Game_ErrorLog.txt") != std::string::npos) continue;
        const auto status = entry.symlink_status();
        std::string value = std::to_string(static_cast<int>(status.type()));
        if (fs::is_regular_file(status)) {
            std::ifstream in(entry.path(), std::ios::binary);
            value.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        out[relative] = value;
    }
    return out;
}

class PathGuard : public ::testing::Test {
protected:
    // root/game is the game folder with its data folder game/Data; root
    // and root/outside lie outside it.
    void SetUp() override
    {
        savedFolder = GetExeFolderUtf8();
        ExeFolder = Game().string() + "/";
        DataFolderName = "Data/";
        DataFolderPath = ExeFolder + DataFolderName;
        SetExeFolder(ExeFolder);
        h.MakeDatabaseType(0, 1, 1);
    }
    void TearDown() override { SetExeFolder(savedFolder); }

    fs::path Game() const { return root.Path() / "game"; }
    fs::path Outside() const { return root.Path() / "outside"; }

    // A fresh tree with `content` at every file a name of the table can
    // lead to, below `base` (the game or the data folder).
    void Plant(const fs::path& base, const std::string& extension, const std::optional<std::string>& content)
    {
        for (const auto& entry : fs::directory_iterator(root.Path())) fs::remove_all(entry.path());
        for (const fs::path& folder : {Outside(), Game() / "Data" / "Dir", Game() / "Dir", Game() / "C:", Game() / "Data" / "C:"})
            fs::create_directories(folder);
        fs::create_directory_symlink(Outside(), Game() / "out");
        fs::create_directory_symlink(Outside(), Game() / "Data" / "out");
        std::ofstream(Game() / "source.txt", std::ios::binary) << "source";
        if (!content) return;
        for (const fs::path& file : {base / "Dir" / ("100%" + extension), base / "Dir" / ("a" + extension),
                                     base.parent_path() / ("x" + extension), Outside() / ("x" + extension),
                                     base / "C:" / ("x" + extension)})
            std::ofstream(file, std::ios::binary) << *content;
    }

    // Runs `script` as a common event of the released game.
    void Run(const std::vector<Cmd>& script)
    {
        h.SetCommonEvent(1, script);
        ASSERT_TRUE(h.RunCommonEvent(1));
    }
    std::string Ask(int32_t flags, const std::string& name)
    {
        h.SetText(S0, KEPT);
        Run({StringOperation(flags, name)});
        return h.Text(S0);
    }
    // Whether the script changed anything on disk.
    bool Changes(const std::vector<Cmd>& script)
    {
        const auto before = Snapshot(root.Path());
        Run(script);
        return Snapshot(root.Path()) != before;
    }

    testsupport::TempFolder root{"guard"};
    Harness h;
    ImageBytes images;
    std::string savedFolder;
};

struct Place {
    const char* name;
    bool fromDataFolder;
    std::string extension;
    // The bytes the named file holds; none for a place that makes it.
    std::optional<std::string> content;
    // Whether the place took the file it was given: read what it holds,
    // or changed the disk.
    std::function<bool(const std::string& name)> takes;
};

TEST_F(PathGuard, EveryPlaceReadsNamesInsideAndRefusesNamesThatLeave)
{
    const std::string absolute = Outside().string() + "/x";
    // The absolute name is a file that exists, so taking it would show.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Dir/100%", true}, {"./Dir/./a", true}, {"Dir/../Dir/a", true}, {"Dir\\a", true}, {"../x", false},
        {absolute, false},  {"C:\\x", false},    {"C:x", false},         {"out/x", false},
    };

    const std::string csv = "\"V\",\r\n7,\r\n";
    CommonEventData imported;
    imported.Name = "Imported";
    const std::vector<uint8_t> commonFile = gamekit::WriteCommonFile({imported});
    const std::vector<uint8_t> mapFile = gamekit::WriteMapFile(gamekit::OpenMap(2, 2));
    // A save of the running game, for the load to take.
    Plant(Game(), ".sav", std::nullopt);
    Run({Cmd(122, {S0, 0, 0}, 0, {"seed.sav"}), Cmd(220, {0, S0})});
    std::ifstream seed(Game() / "seed.sav", std::ios::binary);
    const std::string save{std::istreambuf_iterator<char>(seed), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(save.empty());

    const std::vector<Place> places = {
        {"text read", false, ".txt", TEXT, [&](const std::string& n) { return Ask(READ, n) == TEXT; }},
        {"Base64 read", false, ".txt", TEXT, [&](const std::string& n) { return Ask(BASE64, n) == "aW4="; }},
        {"file query", false, ".txt", TEXT, [&](const std::string& n) { return Ask(READ, "<<GET_FILE_EXIST>>" + n) == "1"; }},
        {"folder list", false, ".txt", TEXT, [&](const std::string& n) { return Ask(LIST, n) == "<<ERROR>>"; }},
        {"text write", false, ".txt", TEXT,
         [&](const std::string& n) { return Changes({Cmd(122, {S0, 0, 0}, 0, {"new"}), StringOperation(WRITE, n)}); }},
        {"CSV export", false, ".csv", csv,
         [&](const std::string& n) { return Changes({Cmd(251, {0, 0, 0, CSV_EXPORT, 1}, 0, {n})}); }},
        {"CSV import", false, ".csv", csv,
         [&](const std::string& n) {
             ChangeableDatabase.SetNumber(0, 0, 0, 0);
             Run({Cmd(251, {0, 0, 0, CSV_IMPORT, 1}, 0, {n})});
             return ChangeableDatabase.GetNumber(0, 0, 0) == 7;
         }},
        {"copy source", false, ".txt", TEXT, [&](const std::string& n) { return Changes({System(18, n + ">>copy.txt")}); }},
        {"copy target", false, ".txt", TEXT, [&](const std::string& n) { return Changes({System(18, "source.txt>>" + n)}); }},
        {"folder made", false, ".d", std::nullopt, [&](const std::string& n) { return Changes({System(16, n)}); }},
        {"save written", false, ".sav", std::nullopt,
         [&](const std::string& n) { return Changes({Cmd(122, {S0, 0, 0}, 0, {n}), Cmd(220, {0, S0})}); }},
        {"save loaded", false, ".sav", save,
         [&](const std::string& n) {
             SaveManager.Clear();
             // A load stops the interpreter until the frame's end applies it;
             // the check stops there instead.
             h.SetCommonEvent(1, {Cmd(122, {S0, 0, 0}, 0, {n}), Cmd(220, {1, S0})});
             h.RunCommonEvent(1, 1);
             const bool loaded = SaveManager.pendingLoad.has_value();
             SaveManager.pendingLoad.reset();
             SaveLoadedThisFrame = 0;
             return loaded;
         }},
        {"common events imported", false, ".common", std::string(commonFile.begin(), commonFile.end()),
         [&](const std::string& n) {
             const size_t before = CommonEventList.size();
             Run({Cmd(300, {0, 0}, 0, {n})});
             return CommonEventList.size() > before;
         }},
        {"map file", true, ".mps", std::string(mapFile.begin(), mapFile.end()),
         [&](const std::string& n) { return MapData().Load(n); }},
        {"graphic", true, ".png", TEXT,
         [&](const std::string& n) {
             images.taken.clear();
             LoadGraphic(1, 1, 0, n);
             return images.taken == std::vector<std::string>{TEXT};
         }},
    };
    for (const Place& place : places) {
        for (const auto& [stem, inside] : cases) {
            const std::string name = stem + place.extension;
            SCOPED_TRACE(std::string(place.name) + ": " + name);
            Plant(place.fromDataFolder ? Game() / "Data" : Game(), place.extension, place.content);
            const auto outside = Snapshot(Outside());
            EXPECT_EQ(place.takes(name), inside);
            EXPECT_EQ(Snapshot(Outside()), outside);
        }
    }
}

} // namespace
} // namespace interpreter_test
