// `zorvtool dump --kind sysstate`: a system-state block printed by member
// names, read with the layout of the save version given.
#include "tests/support/run_tool.h"
#include "tests/support/test_env.h"
#include "tools/gamekit/data_files.h"
#include "tools/gamekit/save_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SysstateDump, PrintsTheMembersOfTheVersionGiven)
{
    testsupport::TempFolder folder{"sysstate"};
    gamekit::SaveSystemState state;
    state.playTimeSeconds = 4321;
    state.decideKey = 201;
    state.fontFaces = {"Serif", "", "", "", ""};
    struct Case {
        int version;
        std::string expected;
    };
    // The same state is written and read as version 138 and as version 100. Under the version-100
    // layout the test expects decideKey to print 144 instead of the 201 that was set, and the
    // first font face to be empty.
    for (const Case& c : {Case{138, "\"decideKey\":201"}, Case{100, "\"decideKey\":144"}}) {
        const auto path = folder.Path() / ("block" + std::to_string(c.version));
        gamekit::WriteFileBytes(path, gamekit::SaveSystemStateBlock(state, static_cast<int16_t>(c.version), true, 932));
        const auto r = testsupport::RunZorvtool(
            {"dump", "--kind", "sysstate", "--save-version", std::to_string(c.version), path.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // playTimeSeconds is checked under both versions, so it keeps its value in both layouts.
        EXPECT_NE(r.out.find("\"playTimeSeconds\":4321"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.version << " " << r.out;
        EXPECT_NE(r.out.find(c.version >= 138 ? "\"fontFaces\":[\"Serif\"" : "\"fontFaces\":[\"\""), std::string::npos)
            << r.out;
    }
    // A block too short for its version is refused.
    const auto path = folder.Path() / "short";
    // A version-100 block is read with version 138's layout, which runs past its end. The read
    // fails with status 1 and "ends early".
    gamekit::WriteFileBytes(path, gamekit::SaveSystemStateBlock(state, 100, true, 932));
    const auto r = testsupport::RunZorvtool({"dump", "--kind", "sysstate", "--save-version", "138", path.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ends early"), std::string::npos) << r.err;
}

} // namespace
