#pragma once
// A game for the picture tests: every object reset, a temporary game
// folder with Data/, headless graphics, English messages and a recorder
// over the pictures' platform calls.
#include "core/error_message.h"
#include "core/startup.h"
#include "files/archive_aware_file.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "picture/game_system_state.h"
#include "picture/picture_image_cache.h"
#include "picture/picture_list.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "tests/picture/recording_graphics.h"
#include "tests/support/graphics_context.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/png_writer.h"
#include "tools/gamekit/test_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class PictureTest : public ::testing::Test {
public:
    void SetUp() override
    {
        platform::SetHeadless(true);
        if (!testsupport::SetUpGraphics(640, 480)) GTEST_SKIP() << "no GL ES 3 context";
        gamekit::StartInMemoryGame();
        previousExeFolder_ = GetExeFolderUtf8();
        ResetFileLayer();
        game_ = std::make_unique<testsupport::TempFolder>("pic");
        std::filesystem::create_directories(game_->Path() / "Data");
        ExeFolder = game_->Str();
        SetExeFolder(ExeFolder);
        DataFolderName = "Data/";
        DataFolderPath = ExeFolder + DataFolderName;
        ArchiveExtension = ".zorv";
        MessageLanguage = 1;
        LastErrorText.clear();
        recorder_ = std::make_unique<RecordingPictureGraphics>();
    }

    void TearDown() override
    {
        if (!game_) return;
        recorder_.reset();
        Pictures.Clear(true);
        ResetFileLayer();
        SetExeFolder(previousExeFolder_);
    }

    std::filesystem::path Data() const { return game_->Path() / "Data"; }
    std::filesystem::path Game() const { return game_->Path(); }

    // A PNG of w x h in Data/ whose pixels tell their position.
    void WriteImage(const std::string& name, int w, int h)
    {
        std::filesystem::create_directories((Data() / name).parent_path());
        gamekit::WriteFileBytes(Data() / name, gamekit::GradientPng(w, h, 7));
    }

    RecordingPictureGraphics& Recorder() { return *recorder_; }

    // A 640x480 game shown at its own size, tile 32, one tick a frame.
    static void UsePlainScreen()
    {
        DrawScreenWidth = 640;
        DrawScreenHeight = 480;
        DrawScreenZoom = 1;
        TileSize = 32;
        FrameStep = 1;
    }

    // The latest report, its lines joined by line feeds; cleared.
    std::string TakeReport()
    {
        std::string text = LastErrorText;
        LastErrorText.clear();
        return text;
    }

private:
    std::string previousExeFolder_;
    std::unique_ptr<testsupport::TempFolder> game_;
    std::unique_ptr<RecordingPictureGraphics> recorder_;
};
