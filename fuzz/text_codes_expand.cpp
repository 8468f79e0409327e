// Expands arbitrary texts over a small fixed game: a few variables and
// strings, one user database type. No input may fault, and each expansion
// ends (at most two passes).
#include "core/startup.h"
#include "data/database.h"
#include "data/variable_store.h"
#include "platform/headless.h"
#include "platform/log.h"
#include "runtime/game_state.h"
#include "text/text_codes.h"
#include "tools/gamekit/test_game.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void SetUpGame()
{
    gamekit::InMemoryGameOptions game;
    game.commonEvents = 3;
    game.normalVariables = 100;
    gamekit::StartInMemoryGame(game);
    // No error log is written: the folder cannot be created.
    ExeFolder = "/proc/zorv-fuzz-no-folder/";
    for (int32_t k = 0; k < 10; ++k) Variables.SetVariable(2000000 + k, k * 3 - 5);
    Variables.SetStringVariable(3000000, nullptr, "\\v[1]\\udb[0:0]");
    Variables.SetStringVariable(3000001, nullptr, "\\s[0]");
    DatabaseTypeData type;
    type.itemCodes = {1000, 2000};
    type.rows.assign(2, DatabaseRow{{1}, {"\\s[1]"}});
    UserDatabase.typeData = {type};
    UserDatabase.typeDefs.resize(1);
    UserDatabase.typeDefs[0].name = "\\udb[0:0:1]";
    UserDatabase.typeDefs[0].dataNames = {"\\s[0]", "b"};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ready = true;
        platform::SetHeadless(true);
        platform::SetLogEcho(false);
        SetUpGame();
    }
    const uint8_t flags = size > 0 ? data[0] : 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TestPlay = flags & 8;
    (void)ExpandTextCodes(text.substr(size > 0 ? 1 : 0), (flags >> 4) - 1, flags & 3, 1, flags & 4, flags & 2, "@p",
                          "\\E", flags & 1);
    platform::ClearLog();
    return 0;
}
