// The download command and the service under it, against the local test
// server: files, texts, POST bodies, refusals, failures and cancels.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/game_ini.h"
#include "core/input_state.h"
#include "data/basic_game_data.h"
#include "files/encoding.h"
#include "files/http_download.h"
#include "files/path_utilities.h"
#include "core/startup.h"
#include "picture/display_state.h"
#include "platform/file_seam.h"
#include "platform/http_client.h"
#include "runtime/frame_services.h"
#include "tests/interpreter/harness.h"
#include "tests/support/http_test_server.h"
#include "tools/gamekit/data_files.h"

namespace {

namespace fs = std::filesystem;
using interpreter_test::Harness;
using gamekit::Cmd;

// S and V turn a small index into the ids the harness stores values under: S ids hold texts read
// back with h.Text and V ids hold numbers read with h.Var, so S(1) is 3000001 and V(10) is
// 2000010.
constexpr int32_t S(int n) { return 3000000 + n; }
constexpr int32_t V(int n) { return 2000000 + n; }
// A script can read the download state from this id, and the cancel test writes -1 to it; after a
// poll it shows the same value as published[5].
constexpr int32_t DOWNLOAD_STATE = 9000048;
// Bits for Fetch's first integer parameter, combined with |. TEXT_ONLY puts the body into the
// variable instead of a file, and WAIT holds the calling script until the download is over.
constexpr int32_t TEXT_ONLY = 1;
constexpr int32_t WAIT = 2;

// These are the first lines of error reports, compared byte for byte, so they must match the
// service's text exactly.
const std::string BUSY_TEXT = "前のインターネット接続が未終了です、以下のURLに接続できませんでした";
const std::string OUTSIDE_TEXT = "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";

// Reads in binary so every byte value comes back unchanged, which the byte-for-byte comparison in
// the first test needs.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Any name under the folder that contains "_tmp" counts. That covers a kept "name_tmp" file as
// well as a live "name_tmp.<suffix>.tmp" one. The folder must exist, or the iterator throws.
bool HasTempFile(const fs::path& folder)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().find("_tmp") != std::string::npos) return true;
    }
    return false;
}

// One test server is shared by the whole suite, while each test gets a fresh game folder and a
// fresh harness.
class Download : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new testsupport::HttpTestServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // Every test needs the server, and a failed ASSERT in SetUp skips the test body.
        ASSERT_TRUE(server->Ready());
        // Saves the executable folder and points it at the temporary game folder, so relative
        // targets land there; TearDown puts it back.
        savedFolder = GetExeFolderUtf8();
        SetExeFolder(game.Str());
        // Clears what an earlier test left behind, such as the url and the published values, so
        // each test starts with no download.
        InitHttpDownloadState();
        // A test then sees only the status code of its own request.
        Display.HttpStatusCode = 0;
        // Straight to the local server, whatever proxy the environment names.
        savedProxy = GetProxy();
        SetProxy("NO");
        h.SetCommonEvent(1, {});
    }
    void TearDown() override
    {
        // Cancels first, so no worker is still writing when the folder, limits and CA file below
        // are put back; then every global a test may change is restored.
        CancelHttpDownload();
        DownloadLimitSettings = DownloadLimits();
        platform::SetHttpTestCaFile("");
        SetProxy(savedProxy);
        SetExeFolder(savedFolder);
        GameLanguage = 1;
    }

    // Runs `script` as common event 1 and then frames, polling the service
    // as the frame update does, until the download is over.
    void Run(const std::vector<Cmd>& script)
    {
        // The common event runs until its first command that waits; Finish then drives the
        // download to its end.
        h.SetCommonEvent(1, script);
        h.RunCommonEvent(1, 1);
        Finish();
    }
    void Finish()
    {
        // Polls and runs frames until busy clears or HANG passes. The 2 ms sleep leaves the worker
        // thread time to receive.
        const auto end = std::chrono::steady_clock::now() + HANG;
        while (ActiveDownload.busy && std::chrono::steady_clock::now() < end) {
            PollHttpDownload();
            h.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(ActiveDownload.busy) << "the download has not ended";
        // One more poll and frame after busy clears, so the final state is published and a script
        // that waits resumes in the same call.
        PollHttpDownload();
        h.RunFrame();
    }
    // This gives up silently at HANG, so callers assert on received themselves. It runs no frames,
    // so a waiting script stays held.
    void WaitForBytes(int32_t bytes)
    {
        const auto end = std::chrono::steady_clock::now() + HANG;
        while (ActiveDownload.received < bytes && std::chrono::steady_clock::now() < end) {
            PollHttpDownload();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Only a transfer that hangs takes this long, however busy the machine.
    static constexpr auto HANG = std::chrono::minutes(5);
    // Command 260 takes integer parameters flags and variable and string parameters url and
    // target; an empty target names the file after the URL's last segment.
    static Cmd Fetch(const std::string& url, const std::string& target, int32_t flags = 0, int32_t variable = 0)
    {
        return Cmd(260, {flags, variable}, 0, {url, target});
    }
    // Always text only into S(1) with an empty target. The third integer carries the option bits
    // and the third string the request body.
    static Cmd FetchWith(const std::string& url, int32_t options, const std::string& body = {})
    {
        return Cmd(260, {TEXT_ONLY, S(1), options}, 0, {url, "", body});
    }

    static testsupport::HttpTestServer* server;
    testsupport::TempFolder game{"download"};
    Harness h;
    std::string savedFolder;
    std::string savedProxy;
};

testsupport::HttpTestServer* Download::server = nullptr;

TEST_F(Download, FileArrivesWholeAndAWaitingScriptResumesWithTheFinalState)
{
    // Common event 1 waits for the download and then keeps the state it
    // reads at that moment.
    h.SetCommonEvent(1, {Fetch(server->Url("/dir/a.bin"), "dl/x/", WAIT), Cmd(121, {V(10), DOWNLOAD_STATE, 0, 0}),
                         Cmd(121, {V(11), 1, 0, 0})});
    // Starting the event on the main interpreter and advancing it frame by frame lets the test
    // watch the wait across frames.
    h.Start();
    h.Main().StartCommonEvent(0, 1);
    h.RunFrame();
    ASSERT_TRUE(ActiveDownload.busy);
    // After the first frame the script is held by the running download.
    EXPECT_EQ(h.Main().downloadWait, 1);
    std::vector<int32_t> states;
    // Bounded at 20000 frames. Each round records published[5] after the poll and before the frame
    // that may resume the script, and V(11) turns 1 only once the script has gone past the wait.
    for (int frame = 0; frame < 20000 && h.Var(V(11)) == 0; ++frame) {
        PollHttpDownload();
        states.push_back(ActiveDownload.published[5]);
        h.RunFrame();
        // The script resumes only in a frame whose published state is 1.
        if (h.Var(V(11)) == 1) {
            EXPECT_EQ(states.back(), 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(h.Var(V(11)), 1);
    EXPECT_EQ(h.Var(V(10)), 1);
    // Here 0 stands for still running and 1 for finished. The loop must have seen both.
    EXPECT_EQ(states.front(), 0);
    EXPECT_EQ(states.back(), 1);
    std::string expected;
    // 40 rounds of the bytes 0 to 255 make 10240 bytes. published[1] is -1 when no length is sent
    // (see the chunked test), so here both counts are 10240.
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b) expected += static_cast<char>(b);
    EXPECT_EQ(ReadFile(game.Path() / "dl/x/a.bin"), expected);
    EXPECT_FALSE(HasTempFile(game.Path()));
    EXPECT_EQ(ActiveDownload.published[0], 10240);
    EXPECT_EQ(ActiveDownload.published[1], 10240);
    EXPECT_EQ(Display.HttpStatusCode.load(), 200);
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(Download, NotFoundFailsQuietlyAndReleasesTheScript)
{
    // A 404 gives state -1 and status 404, with no error report, and it releases the waiting
    // script.
    Run({Fetch(server->Url("/missing"), "m.bin", WAIT)});
    EXPECT_FALSE(ActiveDownload.busy);
    EXPECT_EQ(ActiveDownload.published[5], -1);
    EXPECT_EQ(Display.HttpStatusCode.load(), 404);
    EXPECT_EQ(h.Main().downloadWait, 0);
    EXPECT_TRUE(h.Errors().empty());
    EXPECT_FALSE(fs::exists(game.Path() / "m.bin"));
    EXPECT_FALSE(HasTempFile(game.Path()));
}

TEST_F(Download, ReceivedTextFollowsTheGamesCodePage)
{
    GameLanguage = 1;  // Japanese: code page 932
    Run({Fetch(server->Url("/bytes?hex=82A0"), "", TEXT_ONLY, S(1))});
    EXPECT_EQ(h.Text(S(1)), "あ");

    // With GameDataUtf8 set and option 0x100, the same two bytes arrive unconverted.
    BasicGameData.GameDataUtf8 = 1;
    Run({FetchWith(server->Url("/bytes?hex=82A0"), 0x100)});
    EXPECT_EQ(h.Text(S(1)), "\x82\xA0");
    // Text only: nothing is written.
    EXPECT_FALSE(fs::exists(game.Path() / "bytes"));
    EXPECT_FALSE(HasTempFile(game.Path()));
}

TEST_F(Download, PostSendsAnEncodedFormBodyAsTheEditor)
{
    // The echo endpoint answers with one line each for method, path, content type, user agent and
    // body, in the order the getline calls read them. The space in "x=1 2" is sent as '+'.
    Run({FetchWith(server->Url("/echo"), 0x10 | 0x40, "x=1 2")});
    std::istringstream lines(h.Text(S(1)));
    std::string method, path, type, agent, body;
    std::getline(lines, method);
    std::getline(lines, path);
    std::getline(lines, type);
    std::getline(lines, agent);
    std::getline(lines, body);
    EXPECT_EQ(method, "POST");
    EXPECT_EQ(type, "application/x-www-form-urlencoded");
    EXPECT_EQ(agent, "ZORV RPG EDITOR");
    EXPECT_EQ(body, "x=1+2");
}

TEST_F(Download, QueryIsPercentEncodedInAUtf8Game)
{
    BasicGameData.GameDataUtf8 = 1;
    struct Case {
        int32_t options;
        std::string sent;
    };
    // Without 0x4 only the bytes a URL cannot carry are escaped.
    for (const Case& c : {Case{0x2 | 0x4, "/echo?a+b&c=%C3%A9"}, Case{0x2, "/echo?a%20b&c=%C3%A9"}}) {
        SCOPED_TRACE(c.options);
        Run({FetchWith(server->Url("/echo?a b&c=é"), c.options)});
        std::istringstream lines(h.Text(S(1)));
        std::string method, path;
        std::getline(lines, method);
        std::getline(lines, path);
        EXPECT_EQ(method, "GET");
        EXPECT_EQ(path, c.sent);
    }
}

TEST_F(Download, ChunkedBodyWithoutLengthArrivesWhole)
{
    // The empty target names the file "chunked". It holds 10000 bytes from "aaa" to "jjj", and
    // published[1] stays -1 because no length was sent.
    Run({Fetch(server->Url("/chunked"), "")});
    const std::string body = ReadFile(game.Path() / "chunked");
    ASSERT_EQ(body.size(), 10000u);
    EXPECT_EQ(body.substr(0, 3), "aaa");
    EXPECT_EQ(body.substr(9997), "jjj");
    EXPECT_EQ(ActiveDownload.published[5], 1);
    EXPECT_EQ(ActiveDownload.published[1], -1);
}

TEST_F(Download, SecondRequestWhileOneRunsIsRefusedAndTheFirstGoesOn)
{
    // The second command's URL starts with "\v[1]". The report shows it as written, not expanded.
    h.SetCommonEvent(1, {Fetch(server->Url("/slow?size=400000"), "s.bin"),
                         Fetch("\\v[1]" + server->Url("/dir/b.bin"), "b.bin")});
    // The first fetch has no WAIT, so the second command runs at once and is refused while the
    // first transfer is still busy.
    h.RunCommonEvent(1, 1);
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1, BUSY_TEXT);
    EXPECT_EQ(h.Errors()[0].line2, "\\v[1]" + server->Url("/dir/b.bin"));
    EXPECT_EQ(h.Errors()[0].line3, "");
    EXPECT_TRUE(ActiveDownload.busy);
    EXPECT_EQ(ActiveDownload.url, server->Url("/slow?size=400000"));
    Finish();
    EXPECT_EQ(ReadFile(game.Path() / "s.bin").size(), 400000u);
    EXPECT_FALSE(fs::exists(game.Path() / "b.bin"));
}

TEST_F(Download, TargetMinusFourDoesNothing)
{
    // Variable -4 with flags 0 starts nothing and reports nothing; the url staying empty shows the
    // service was never asked.
    Run({Cmd(260, {0, -4}, 0, {server->Url("/dir/a.bin"), ""})});
    EXPECT_EQ(ActiveDownload.url, "");
    EXPECT_FALSE(fs::exists(game.Path() / "a.bin"));
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(Download, FailuresWriteNothing)
{
    struct Case {
        std::string url;
        bool withTestCa;
        int32_t state;
    };
    // In order: a cut-off body, TLS without the test CA, TLS with it, a file: URL, a redirect to a
    // file: URL, and a redirect to a path on the same server. Only the third and the last succeed.
    const std::vector<Case> cases = {
        {server->Url("/truncated"), false, -1},
        {server->SecureUrl("/dir/t.bin"), false, -1},
        {server->SecureUrl("/dir/t.bin"), true, 1},
        {"file:///etc/passwd", false, -1},
        {server->Url("/redirect?to=file:///etc/passwd"), false, -1},
        {server->Url("/redirect?to=/dir/t.bin"), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Set on each case, so only the case that asks for it trusts the server's certificate.
        platform::SetHttpTestCaFile(c.withTestCa ? server->CaFile() : "");
        // Emptied between cases so the count below belongs to one case. The directory_iterator
        // below throws if out/ is missing, so every case relies on it existing afterwards.
        fs::remove_all(game.Path() / "out");
        Run({Fetch(c.url, "out/")});
        EXPECT_EQ(ActiveDownload.published[5], c.state);
        EXPECT_FALSE(ActiveDownload.busy);
        EXPECT_FALSE(HasTempFile(game.Path()));
        std::vector<fs::path> written;
        for (const auto& e : fs::directory_iterator(game.Path() / "out")) written.push_back(e.path().filename());
        EXPECT_EQ(written.size(), c.state == 1 ? 1u : 0u);
    }
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(Download, UrlWithoutAUsableFileNameIsReported)
{
    // Each last segment is unusable as a file name: a backslash, "..", a colon, or 256 characters.
    for (const std::string& path : std::vector<std::string>{"/x/a\\b", "/x/..", "/x/a:b", "/x/" + std::string(256, 'n')}) {
        SCOPED_TRACE(path);
        h.reports.clear();
        Run({Fetch(server->Url(path), "")});
        ASSERT_EQ(h.Errors().size(), 1u);
        EXPECT_EQ(h.Errors()[0].line1, "URLにファイル名が指定されていません");
        EXPECT_EQ(h.Errors()[0].line2, "URL : " + server->Url(path));
        EXPECT_EQ(ActiveDownload.published[5], -1);
        EXPECT_FALSE(ActiveDownload.busy);
    }
}

TEST_F(Download, TargetsOutsideTheGameFolderAreRefusedBeforeTheService)
{
    testsupport::TempFolder outside("outside");
    // A link inside the game folder that points outside it, used as the "ln/x" target.
    fs::create_directory_symlink(outside.Path(), game.Path() / "ln");
    // In order: a parent reference, an absolute path into the outside folder, a colon, and a path
    // through the link. An empty url afterwards shows each was refused before the service began.
    for (const std::string& target : std::vector<std::string>{"../x", outside.Str() + "x", "a:b", "ln/x"}) {
        SCOPED_TRACE(target);
        h.reports.clear();
        Run({Fetch(server->Url("/dir/a.bin"), target)});
        ASSERT_EQ(h.Errors().size(), 1u);
        EXPECT_EQ(h.Errors()[0].line1, OUTSIDE_TEXT);
        EXPECT_EQ(h.Errors()[0].line2, target);
        EXPECT_FALSE(h.Errors()[0].line3.empty());
        EXPECT_EQ(ActiveDownload.url, "");
    }
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_FALSE(fs::exists(game.Path() / "x"));
}

TEST_F(Download, CancelStopsTheWorkerAndRemovesItsTemporaryFile)
{
    platform::SetHttpTestCaFile(server->CaFile());
    // Pass 0 cancels by writing -1 to DOWNLOAD_STATE; pass 1 presses F12 and lets the system-key
    // handler act.
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "value 48 <- -1" : "F12");
        // 50000000 bytes over TLS is 1250 times the 40000 waited for below, so the transfer is
        // still running when the cancel comes.
        h.SetCommonEvent(1, {Fetch(server->SecureUrl("/slow?size=50000000"), "big.bin", WAIT)});
        h.Start();
        h.Main().StartCommonEvent(0, 1);
        const auto requested = std::chrono::steady_clock::now();
        h.RunFrame();
        WaitForBytes(40000);
        ASSERT_GE(ActiveDownload.received, 40000);
        EXPECT_TRUE(HasTempFile(game.Path()));
        const auto start = std::chrono::steady_clock::now();
        if (how == 0) {
            h.SetVar(DOWNLOAD_STATE, -1);
        } else {
            Input.F12Pressed = 1;
            FrameServices().HandleSystemKeys();
            Input.F12Pressed = 0;
        }
        // The whole transfer takes over a thousand times as long as its
        // first 40,000 bytes: a cancel that takes a few times that did not
        // wait for it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10 * (start - requested));
        EXPECT_FALSE(ActiveDownload.busy);
        EXPECT_EQ(ActiveDownload.published[5], -1);
        // The poll copies the cancelled state into the script-visible value.
        PollHttpDownload();
        EXPECT_EQ(h.Var(DOWNLOAD_STATE), -1);
        EXPECT_FALSE(HasTempFile(game.Path()));
        EXPECT_FALSE(fs::exists(game.Path() / "big.bin"));
        if (how == 1) {
            // F12 goes on to the title set-up, which makes the running
            // game anew.
            EXPECT_EQ(Display.SceneState, 0);
            EXPECT_EQ(TitleReturnCause, 1);
            continue;
        }
        // Only the value path keeps the interpreter: one frame releases the held script, which
        // then ends.
        h.RunFrame();
        EXPECT_EQ(h.Main().downloadWait, 0);
        EXPECT_FALSE(h.Main().IsRunning());
    }
}

TEST_F(Download, TextBeyondTheCapFailsInsteadOfGrowing)
{
    h.SetText(S(2), "before");
    // One byte past the text cap. The same URL serves both the text run and the file run below.
    const std::string over = server->Url("/fast?size=" + std::to_string(MAX_DOWNLOAD_TEXT_BYTES + 1));
    Run({Fetch(over, "", TEXT_ONLY, S(2))});
    EXPECT_EQ(ActiveDownload.published[5], -1);
    // A failed text download leaves the variable's earlier text as it was.
    EXPECT_EQ(h.Text(S(2)), "before");
    ASSERT_EQ(h.Errors().size(), 1u);
    EXPECT_EQ(h.Errors()[0].line1, "ファイル fast のダウンロードが途中中断されてしまいました");
    // A file download has no such cap: it streams to the disk.
    Run({Fetch(over, "big.bin")});
    EXPECT_EQ(ActiveDownload.published[5], 1);
    EXPECT_EQ(fs::file_size(game.Path() / "big.bin"), static_cast<uintmax_t>(MAX_DOWNLOAD_TEXT_BYTES + 1));
}

// Fails one kind of call on the temporary file (the disk is full).
class TempFileFailingSeam : public platform::FileSeam {
public:
    // Only the chosen call fails; the others pass through to the real FileSeam.
    enum class Fails { Write, Sync, Close };
    explicit TempFileFailingSeam(Fails f) : fails(f) {}
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        if (fails != Fails::Write) return FileSeam::Write(fd, data, size);
        errno = ENOSPC;
        return -1;
    }
    int Sync(int fd) override
    {
        if (fails != Fails::Sync) return FileSeam::Sync(fd);
        errno = EIO;
        return -1;
    }
    int Close(int fd) override
    {
        // Closes for real before reporting failure, so the descriptor is released even though the
        // caller is told EIO.
        const int closed = FileSeam::Close(fd);
        if (fails != Fails::Close) return closed;
        errno = EIO;
        return -1;
    }
    Fails fails;
};

TEST_F(Download, FailedTemporaryWritesAreReportedAndLeaveNothing)
{
    using Fails = TempFileFailingSeam::Fails;
    for (Fails fails : {Fails::Write, Fails::Sync, Fails::Close}) {
        SCOPED_TRACE(static_cast<int>(fails));
        h.reports.clear();
        TempFileFailingSeam seam(fails);
        {
            // The inner block removes the seam as soon as the run is over, before the checks and
            // the next case.
            platform::ScopedFileSeam scoped(seam);
            Run({Fetch(server->Url("/dir/w.bin"), "", WAIT)});
        }
        EXPECT_EQ(ActiveDownload.published[5], -1);
        ASSERT_EQ(h.Errors().size(), 1u);
        EXPECT_EQ(h.Errors()[0].line1, "ネット接続エラー：一時ファイルが作成できませんでした");
        // The report names the temporary path, which is the target path with "_tmp" appended.
        EXPECT_EQ(h.Errors()[0].line2, game.Str() + "w.bin_tmp");
        EXPECT_FALSE(fs::exists(game.Path() / "w.bin"));
        EXPECT_FALSE(HasTempFile(game.Path()));
        EXPECT_EQ(h.Main().downloadWait, 0);
    }
}

TEST_F(Download, KeptTemporaryFileForTheStagingVariables)
{
    // Variable -5 with flags 0 keeps the body under the "_tmp" name and never creates the final
    // name.
    Run({Fetch(server->Url("/dir/k.bin"), "", 0, -5)});
    EXPECT_EQ(ActiveDownload.published[5], 1);
    EXPECT_EQ(ReadFile(game.Path() / "k.bin_tmp").size(), 10240u);
    EXPECT_FALSE(fs::exists(game.Path() / "k.bin"));
}

TEST_F(Download, CopiedInterpreterDoesNotWaitForAnotherOnesDownload)
{
    h.SetCommonEvent(1, {Fetch(server->Url("/slow?size=400000"), "w.bin", WAIT)});
    h.Start();
    h.Main().StartCommonEvent(0, 1);
    h.RunFrame();
    ASSERT_TRUE(DownloadHoldsCaller(h.Main().Serial()));
    // The copy has its own Serial. The download holds only the original's, so the copy's Update
    // drops its wait while the original still waits.
    Game_Interpreter copy = h.Main();
    EXPECT_EQ(copy.downloadWait, 1);
    EXPECT_FALSE(DownloadHoldsCaller(copy.Serial()));
    copy.Update();
    EXPECT_EQ(copy.downloadWait, 0);
    EXPECT_EQ(h.Main().downloadWait, 1);
}

// Counts what reaches a download's temporary file; with `freeBytes` set,
// the disk looks that full.
class CountingSeam : public platform::FileSeam {
public:
    // Tracks only a live temporary file, whose name contains "_tmp." (as in
    // "a.bin_tmp.0123456789ab.tmp" below); a kept "name_tmp" file does not match.
    int Open(const char* path, int flags, mode_t mode) override
    {
        const int fd = FileSeam::Open(path, flags, mode);
        if (std::string_view(path).find("_tmp.") != std::string_view::npos) tempFd = fd;
        return fd;
    }
    ssize_t Write(int fd, const void* data, size_t size) override
    {
        const ssize_t wrote = FileSeam::Write(fd, data, size);
        if (wrote > 0 && fd == tempFd) written += wrote;
        return wrote;
    }
    int Sync(int fd) override
    {
        if (fd == tempFd) ++syncs;
        return FileSeam::Sync(fd);
    }
    int Close(int fd) override
    {
        // The number may come back for another file.
        if (fd == tempFd) tempFd = -1;
        return FileSeam::Close(fd);
    }
    // With freeBytes set, free space reads as that many 1-byte blocks; -1 leaves the real figures.
    int StatFs(const char* path, struct statvfs* info) override
    {
        const int result = FileSeam::StatFs(path, info);
        if (freeBytes >= 0) {
            info->f_frsize = 1;
            info->f_bavail = static_cast<fsblkcnt_t>(freeBytes);
        }
        return result;
    }
    // These are atomic because the worker thread calls the seam while the test thread reads the
    // counts.
    std::atomic<int> tempFd{-1};
    std::atomic<int64_t> written{0};
    std::atomic<int> syncs{0};
    // This is plain, not atomic, and is set before the seam is installed.
    int64_t freeBytes = -1;
};

TEST_F(Download, EachLimitEndsTheRequestWithItsReportAndLeavesNothing)
{
    // CAP is 1048576 bytes, and "/fast?size=2097152" announces twice that.
    constexpr int64_t CAP = 1 << 20;
    const auto limited = [](int64_t maxBytes, int32_t lowSpeedSeconds, int32_t timeoutSeconds) {
        DownloadLimits limits;
        limits.maxBytes = maxBytes;
        limits.lowSpeedSeconds = lowSpeedSeconds;
        limits.timeoutSeconds = timeoutSeconds;
        return limits;
    };
    struct Case {
        const char* what;
        std::string path;
        DownloadLimits limits;
        int64_t freeBytes;
        int32_t flags;
        // The most that may reach the disk before the stop.
        int64_t mostWritten;
    };
    // The text cases allow 0 bytes because text never reaches the disk; the free-space cases allow
    // at most the 4096 bytes that fit.
    const std::vector<Case> cases = {
        {"an endless body stops at the cap", "/endless", limited(CAP, 0, 0), -1, WAIT, CAP},
        {"an endless text stops at the cap", "/endless", limited(CAP, 0, 0), -1, TEXT_ONLY | WAIT, 0},
        {"a length past the cap is refused before its body", "/fast?size=2097152", limited(CAP, 0, 0), -1, WAIT, 0},
        {"a length past the free space is refused", "/dir/f.bin", DownloadLimits(), 4096, WAIT, 0},
        {"a body past the free space stops", "/chunked", DownloadLimits(), 4096, WAIT, 4096},
        {"a server that never answers is too slow", "/stall", limited(CAP, 1, 0), -1, WAIT, 0},
        {"a body that stops coming is too slow", "/stall?after=headers", limited(CAP, 1, 0), -1, WAIT, 100},
        {"a slow endless body runs out of time", "/endless?block=4096&pause=0.05", limited(CAP, 0, 1), -1, WAIT, CAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.reports.clear();
        fs::remove_all(game.Path() / "out");
        h.SetText(S(1), "before");
        DownloadLimitSettings = c.limits;
        CountingSeam seam;
        seam.freeBytes = c.freeBytes;
        const std::string url = server->Url(c.path);
        {
            platform::ScopedFileSeam scoped(seam);
            Run({Fetch(url, "out/", c.flags, S(1))});
        }
        EXPECT_FALSE(ActiveDownload.busy);
        EXPECT_EQ(ActiveDownload.published[5], -1);
        EXPECT_EQ(h.Main().downloadWait, 0);
        // "/fast?size=2097152" gives "fast". For "/dir/f.bin", find returns npos, so the substr
        // takes the rest, "dir/f.bin", and the rfind below leaves "f.bin".
        const std::string name = c.path.substr(1, c.path.find('?') - 1);
        const std::string file = name.substr(name.rfind('/') + 1);
        ASSERT_EQ(h.Errors().size(), 1u);
        EXPECT_EQ(h.Errors()[0].line1, "ファイル " + file + " のダウンロードが途中中断されてしまいました");
        EXPECT_EQ(h.Errors()[0].line2, "URL : " + url);
        EXPECT_LE(seam.written.load(), c.mostWritten);
        // A body that goes is never flushed first.
        EXPECT_EQ(seam.syncs.load(), 0);
        EXPECT_EQ(h.Text(S(1)), "before");
        EXPECT_FALSE(HasTempFile(game.Path()));
        // The target folder may never have been made, or may have been made and left empty.
        EXPECT_TRUE(!fs::exists(game.Path() / "out") || fs::is_empty(game.Path() / "out"));
    }
    // Within the limits the same server's files arrive, one of the longest
    // name too, though its temporary file's name had to be cut.
    DownloadLimitSettings = limited(CAP, 1, 5);
    const std::string longName = std::string(251, 'n');
    for (const std::string& name : {std::string("ok.bin"), longName}) {
        Run({Fetch(server->Url("/dir/" + name), "out/", WAIT)});
        EXPECT_EQ(ActiveDownload.published[5], 1);
        EXPECT_EQ(fs::file_size(game.Path() / "out" / name), 10240u);
    }
}

TEST_F(Download, AStopOfTheProgramEndsAnEndlessBodyWithoutFlushingIt)
{
    CountingSeam seam;
    platform::ScopedFileSeam scoped(seam);
    // 64 KiB blocks with 10 ms pauses, with no length and no end.
    h.SetCommonEvent(1, {Fetch(server->Url("/endless?block=65536&pause=0.01"), "e.bin", WAIT)});
    h.RunCommonEvent(1, 1);
    WaitForBytes(200000);
    ASSERT_GE(ActiveDownload.received, 200000);
    ASSERT_TRUE(HasTempFile(game.Path()));
    // What the end of the program does: the worker is stopped and joined.
    DestroyHttpDownloadState();
    EXPECT_FALSE(ActiveDownload.busy);
    EXPECT_EQ(seam.syncs.load(), 0);
    EXPECT_FALSE(HasTempFile(game.Path()));
    EXPECT_FALSE(fs::exists(game.Path() / "e.bin"));
    EXPECT_TRUE(h.Errors().empty());
}

TEST_F(Download, PartialDownloadsOfAKilledRunAreRemovedAndKeptOnesStay)
{
    // A killed run's partial body under its fresh name, a finished request's
    // kept file, and a game's own file with a look-alike name.
    gamekit::WriteFileBytes(game.Path() / "a.bin_tmp.0123456789ab.tmp", std::vector<uint8_t>(5000, 1));
    // Leaves the kept "k.bin_tmp" from a finished request next to the stale partial file.
    Run({Fetch(server->Url("/dir/k.bin"), "", 0, -5)});
    ASSERT_EQ(ActiveDownload.published[5], 1);
    gamekit::WriteFileBytes(game.Path() / "notes_tmp", {'n'});
    RemoveStaleDownloadFiles(game.Str());
    std::vector<std::string> left;
    // The game folder holds only these files, so the sorted list must be exactly the two kept
    // names.
    for (const auto& entry : fs::directory_iterator(game.Path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"k.bin_tmp", "notes_tmp"}));
}

} // namespace
