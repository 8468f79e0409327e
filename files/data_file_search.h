#pragma once
// Folder searches through the file layer, for every question a game asks
// about its files ("is there such a file or folder", "what does this folder
// hold"). A folder of the game is what the disk holds under its name merged
// with what the archive standing for it holds, so a game asks the same
// questions with the same answers loose or packed:
// - a name in both counts once, taken from the side an open would read
//   first (the archive, unless the priority setting puts the disk first);
// - an archive file that stands for a folder ("Data.zorv" for "Data/") shows
//   as that folder, not as a file;
// - names match case-blind with the archives' wildcards: '?' is any one
//   character, and a run of '*' takes everything up to the first following
//   occurrence of the character after it, without backtracking (a star
//   followed by ".txt" does not match "a.b.txt"); a run that ends the
//   pattern takes the rest;
// - entries come in case-blind name order, then "." and "..", which every
//   folder that exists has;
// - only plain files and folders inside the game folder are seen: a link
//   that leads out, or a FIFO or device, is not there.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct DataFileInfo {
    std::string name; // UTF-8, as the disk or the archive spells it
    bool folder = false;
    uint64_t size = 0;
};

// `pattern` is a path whose last component may hold wildcards; a relative
// path starts from the game folder, and '\' and '/' both separate. A
// search handle (positive) with the first match in `info`, or -1 when
// nothing matches.
int FindFirstDataFile(std::string_view pattern, DataFileInfo& info);
// 0 with the next match in `info`, or -1 when there is none.
int FindNextDataFile(int search, DataFileInfo& info);
// 0, or -1 for an unknown handle.
int FindCloseDataFile(int search);

// The first entry a search for `pattern` finds, or nothing.
std::optional<DataFileInfo> FindDataFile(std::string_view pattern);
// The entries of the folder `path` names, without "." and "..", in the
// search's order; nothing when it names no folder.
std::optional<std::vector<DataFileInfo>> ListDataFolder(std::string_view path);

// Open searches, for tests.
int OpenDataFileSearchCount();
