// zorvtool cat [--game DIR] PATH: the bytes a game would read for a data
// path, through the file layer as start-up sets it up (data folder or
// archives, key file, letter case ignored).
#include "core/startup.h"
#include "files/data_file.h"
#include "files/data_source.h"
#include "files/game_folder.h"
#include "files/path_utilities.h"
#include "platform/headless.h"
#include "tools/zorvtool/command.h"

#include <cstdio>
#include <filesystem>

namespace {

int RunCat(const std::vector<std::string>& args)
{
    std::string game;
    std::string path;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--game" && i + 1 < args.size()) {
            game = args[++i];
        } else if (path.empty() && !args[i].starts_with("--")) {
            path = args[i];
        } else {
            std::fprintf(stderr, "usage: zorvtool cat [--game DIR] PATH\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: zorvtool cat [--game DIR] PATH\n");
        return 2;
    }
    platform::SetHeadless(true);
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(game.empty() ? "." : game, error).lexically_normal();
    std::string folderText = folder.string();
    if (folderText.empty() || folderText.back() != '/') folderText += '/';
    ExeFolder = folderText;
    SetExeFolder(ExeFolder);
    DataFolderPath = ExeFolder + DataFolderName;
    if (!LocateGameData({ExeFolder, DataFolderName}, ArchiveExtension)) return 1;
    auto bytes = ReadWholeDataFile(path);
    if (!bytes) {
        std::fprintf(stderr, "cat: no data file %s\n", path.c_str());
        return 1;
    }
    if (!bytes->empty() && std::fwrite(bytes->data(), 1, bytes->size(), stdout) != bytes->size()) return 1;
    return 0;
}

zorvtool::CommandRegistrar registrar{"cat", "cat [--game DIR] PATH", RunCat};

} // namespace
