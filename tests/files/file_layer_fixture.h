/*
 * Gives the file-layer tests a fixture in which SetUp clears the file layer and program state and
 * then points ExeFolder, DataFolderPath and ArchiveExtension at a new temporary folder, while
 * TearDown releases archives and restores the saved exe folder. A test writes loose files with
 * Write or archives with WriteArchive under Game(), locates the data, then reads through the layer
 * with Read, so it sees only what it wrote.
 */
#pragma once
// A game folder for the file-layer tests: the layer reset, the game folder
// and start-up's folder values pointed at a fresh temporary folder, and
// everything put back afterwards.
#include "core/startup.h"
#include "files/archive/archive_key_settings.h"
#include "files/archive_aware_file.h"
#include "files/archive_cache.h"
#include "files/data_file.h"
#include "files/data_source.h"
#include "files/file_layer_path.h"
#include "files/game_folder.h"
#include "files/path_utilities.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "runtime/game_state.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/archive_writer.h"
#include "tools/gamekit/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class FileLayerTest : public ::testing::Test {
public:
    void SetUp() override
    {
        platform::SetHeadless(true);
        // Saved before SetExeFolder changes it, so TearDown can put the process-wide value back
        // for later tests.
        previousExeFolder_ = GetExeFolderUtf8();
        game_ = std::make_unique<testsupport::TempFolder>("layer");
        // The resets run before the folder values are assigned below, so whatever they do to those
        // values is replaced by the test's own.
        ResetFileLayer();
        ResetGameState(ResetScope::Program);
        ExeFolder = game_->Str();
        SetExeFolder(ExeFolder);
        DataFolderName = "Data/";
        // Built from ExeFolder and DataFolderName, so it must be assigned after both.
        DataFolderPath = ExeFolder + DataFolderName;
        ArchiveExtension = ".zorv";
        platform::ClearLog();
    }

    void TearDown() override
    {
        // Preloaded archives are released before the layer is reset, reversing SetUp's order.
        ReleasePreloadedArchives(PreloadedArchives);
        ResetFileLayer();
        // Clears any memory figure a test set, so it does not reach the next test.
        SetAvailableMemoryForTesting(std::nullopt);
        SetExeFolder(previousExeFolder_);
        ResetGameState(ResetScope::Program);
    }

    std::filesystem::path Game() const { return game_->Path(); }

    void Write(const std::string& relative, const std::string& text)
    {
        // Parent folders are made first, so a path such as "Data/Map/a.dat" can be written into an
        // empty game folder.
        std::filesystem::create_directories((Game() / relative).parent_path());
        gamekit::WriteFileBytes(Game() / relative, std::vector<uint8_t>(text.begin(), text.end()));
    }

    void WriteArchive(const std::string& relative, const std::vector<gamekit::ArchiveItem>& root, int kind = 0,
                      std::optional<std::string> keyString = std::nullopt)
    {
        gamekit::ArchiveWriteOptions options;
        options.kind = kind;
        // An explicit key string wins; otherwise the key string ArchiveKeySettings gives for this
        // kind is used.
        options.keyString = keyString ? keyString : std::optional<std::string>(ArchiveKeySettings::KeyStringForKind(kind));
        std::filesystem::create_directories((Game() / relative).parent_path());
        gamekit::WriteFileBytes(Game() / relative, gamekit::WriteArchive(root, options));
    }

    static gamekit::ArchiveItem File(const std::string& name, const std::string& text)
    {
        return gamekit::ArchiveItem::File(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // The bytes a data path reads, or "<none>".
    static std::string Read(const std::string& path)
    {
        auto bytes = ReadWholeDataFile(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
    }

private:
    std::string previousExeFolder_;
    // Held by pointer so the temporary folder is made in SetUp, after headless mode is set, not at
    // construction.
    std::unique_ptr<testsupport::TempFolder> game_;
};
