/*
 * Checks that GetProcessMemoryMb reports this process's resident set in whole MiB, within a few
 * MiB of /proc/self/status read just before and just after. A fake proc root then makes a missing
 * file, a missing VmRSS line or a bad figure read −1.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_env.h"

namespace {

int VmRssMbReadHere()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return static_cast<int>(std::stoll(line.substr(6)) >> 10);
    return -1;
}

TEST(ProcessMemory, ReadsThisProcessesResidentSet)
{
    const int before = VmRssMbReadHere();
    const int mb = platform::GetProcessMemoryMb();
    const int after = VmRssMbReadHere();
    ASSERT_GT(before, 0);
    // Four MiB of slack on either side lets the resident set move between the reads.
    EXPECT_GE(mb, std::min(before, after) - 4);
    EXPECT_LE(mb, std::max(before, after) + 4);
}

TEST(ProcessMemory, AMissingOrMalformedFigureReadsMinusOne)
{
    testsupport::TempFolder proc("proc");
    platform::SetProcRootForTesting(proc.Str());
    EXPECT_EQ(platform::GetProcessMemoryMb(), -1);  // no self/status at all

    std::filesystem::create_directories(proc.Path() / "self");
    struct Case {
        const char* status;
        int mb;
    } cases[] = {
        {"Name:\tzorv\nVmRSS:\t  20480 kB\n", 20},
        {"VmRSS:\t1048575 kB\n", 1023},
        {"Name:\tzorv\n", -1},
        {"VmRSS:\tlots\n", -1},
        {"VmRSS:\t-5 kB\n", -1},
    };
    for (const Case& c : cases) {
        std::ofstream(proc.Path() / "self" / "status") << c.status;
        EXPECT_EQ(platform::GetProcessMemoryMb(), c.mb) << c.status;
    }
    // An empty root puts the real /proc back.
    platform::SetProcRootForTesting("");
    EXPECT_GT(platform::GetProcessMemoryMb(), 0);
}

} // namespace
