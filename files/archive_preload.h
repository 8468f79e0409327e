#pragma once
// Archives read whole into memory at start-up and released at shutdown.
// Each call takes the archive file's path.
#include <string_view>

// 0, or -1 when the archive cannot be opened. The reference taken stays
// until ReleaseArchive.
int PreloadArchive(std::string_view path, int deferred);
// 1 when that archive is in memory and its load has finished.
int IsArchivePreloadIdle(std::string_view path);
// Drops the preload's reference and closes every archive nobody holds.
int ReleaseArchive(std::string_view path);
