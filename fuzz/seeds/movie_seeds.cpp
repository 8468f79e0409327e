// Writes the seed corpus of the movie_container fuzz target into the
// folder named by its argument: a tiny movie of each format, made at build
// time so that no binary is kept in the sources. The first byte of each
// seed is the target's jump byte.
#include "tools/gamekit/ffmpeg_movies.h"
#include "tools/gamekit/movie_files.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool Write(const std::filesystem::path& file, const std::vector<uint8_t>& movie)
{
    if (movie.empty()) return false;
    std::ofstream out(file, std::ios::binary);
    out.put(static_cast<char>(128));
    out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_movie_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    bool ok = Write(folder / "seed.ogv", gamekit::TheoraMovie({.width = 32, .height = 24, .fps = 10, .frames = 4}));
    for (gamekit::MovieKind kind : {gamekit::MovieKind::Mp4, gamekit::MovieKind::Mpg, gamekit::MovieKind::Avi}) {
        gamekit::FfmpegMovieSpec spec;
        spec.kind = kind;
        spec.width = 32;
        spec.height = 24;
        spec.frames = 6;
        spec.keyframeEvery = 3;
        ok = Write(folder / (std::string("seed") + gamekit::MovieExtension(kind)), gamekit::FfmpegMovie(spec)) && ok;
    }
    return ok ? 0 : 1;
}
