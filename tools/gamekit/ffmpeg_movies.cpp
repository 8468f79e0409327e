/*
 * Makes movie fixtures by running the ffmpeg command in a fresh temporary folder and reading the
 * written file back. FfmpegMovie keeps each result under a text key built from every spec field,
 * behind a mutex, so one spec is encoded at most once per process and concurrent callers wait for
 * it. Make assembles the arguments: a lavfi colour source, an optional sine tone of the same
 * length, then the codec options of the kind.
 */
#include "tools/gamekit/ffmpeg_movies.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

// Passed to posix_spawnp so ffmpeg gets this process's environment, PATH included.
extern char** environ;

namespace gamekit {
namespace {

namespace fs = std::filesystem;

bool RunFfmpeg(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null so ffmpeg cannot read or wait on the caller's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH; a nonzero result means the program did not start, as when ffmpeg
    // is not installed.
    const int spawned = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    // Only a normal exit with status 0 counts as success; a crash or error status does not.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Key(const FfmpegMovieSpec& s)
{
    // Every field goes into the key, so specs differing in any one of them get separate cache
    // entries.
    return std::to_string(static_cast<int>(s.kind)) + "/" + std::to_string(s.width) + "x" + std::to_string(s.height) +
           "/" + std::to_string(s.fps) + "/" + std::to_string(s.frames) + "/" + std::to_string(s.keyframeEvery) +
           "/" + std::to_string(s.red) + "/" + std::to_string(s.blue) + "/" + std::to_string(s.toneHz) + "/" +
           std::to_string(s.toneLevel);
}

std::vector<uint8_t> Make(const FfmpegMovieSpec& s)
{
    // mkdtemp replaces the XXXXXX in place, which is why the template is a writable string.
    std::string folderTemplate = (fs::temp_directory_path() / "gamekit-movie-XXXXXX").string();
    if (!mkdtemp(folderTemplate.data())) return {};
    const fs::path folder = folderTemplate;
    const fs::path file = folder / (std::string("movie") + MovieExtension(s.kind));
    // Both sources get this duration: 50 frames at 25 fps gives "2.000000".
    const std::string seconds = std::to_string(static_cast<double>(s.frames) / s.fps);
    // The backslash escapes the comma inside the geq option; N is the frame index, so frame 10 has
    // green 50 and frames from 51 on stay at 255.
    const std::string picture = "color=c=black:s=" + std::to_string(s.width) + "x" + std::to_string(s.height) +
                                ":r=" + std::to_string(s.fps) + ":d=" + seconds + ",format=rgb24,geq=r=" +
                                std::to_string(s.red) + ":g=min(5*N\\,255):b=" + std::to_string(s.blue);
    std::vector<std::string> args = {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", picture};
    // A tone of 0 adds no audio input, so the file has no sound track.
    if (s.toneHz > 0) {
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "aevalsrc=" + std::to_string(s.toneLevel) + "*sin(2*PI*" + std::to_string(s.toneHz) +
                                     "*t):s=44100:d=" + seconds});
    }
    // Both sources end at the same time: a count of frames would end the
    // file before the sound that a reordering encoder holds back.
    args.insert(args.end(), {"-pix_fmt", "yuv420p", "-g", std::to_string(s.keyframeEvery)});
    switch (s.kind) {
    case MovieKind::Mp4:
        args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "12", "-bf", "2", "-c:a", "aac",
                                 "-b:a", "128k"});
        break;
    case MovieKind::Mpg:
        // The huge scene-change threshold stops extra keyframes, leaving them to the -g interval.
        args.insert(args.end(), {"-c:v", "mpeg1video", "-q:v", "2", "-bf", "2", "-sc_threshold", "1000000000", "-c:a", "mp2", "-b:a", "192k"});
        break;
    case MovieKind::Avi:
        args.insert(args.end(), {"-c:v", "mpeg4", "-q:v", "2", "-bf", "1", "-sc_threshold", "1000000000", "-c:a", "libmp3lame", "-b:a", "128k"});
        break;
    }
    args.push_back(file.string());
    std::vector<uint8_t> bytes;
    if (RunFfmpeg(args)) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    // The folder is removed whether or not ffmpeg succeeded; removal errors are ignored.
    fs::remove_all(folder, ignored);
    return bytes;
}

} // namespace

const char* MovieExtension(MovieKind kind)
{
    switch (kind) {
    case MovieKind::Mp4: return ".mp4";
    case MovieKind::Mpg: return ".mpg";
    case MovieKind::Avi: return ".avi";
    }
    return "";
}

FfmpegMovieSpec FixtureMovieSpec(MovieKind kind)
{
    FfmpegMovieSpec spec;
    spec.kind = kind;
    switch (kind) {
    case MovieKind::Mp4: spec.red = 200, spec.blue = 40, spec.toneHz = 440.0; break;
    case MovieKind::Mpg: spec.red = 40, spec.blue = 200, spec.toneHz = 660.0; break;
    case MovieKind::Avi: spec.red = 120, spec.blue = 120, spec.toneHz = 880.0; break;
    }
    return spec;
}

std::vector<uint8_t> FfmpegMovie(const FfmpegMovieSpec& spec)
{
    static std::mutex lock;
    static std::map<std::string, std::vector<uint8_t>> made;
    std::lock_guard<std::mutex> guard(lock);
    const std::string key = Key(spec);
    auto it = made.find(key);
    // An empty result from a failed run is cached too, so it is not retried in this process.
    if (it == made.end()) it = made.emplace(key, Make(spec)).first;
    return it->second;
}

} // namespace gamekit
