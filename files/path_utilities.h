#pragma once
// The game folder and the checks and folder creation that every path from
// a game script passes through.
#include <optional>
#include <string>
#include <string_view>

// The game folder (ExeFolder), ending in '/'. Until start-up chooses it with
// SetExeFolder it is the folder of the running executable. The "ANSI" form
// is the same bytes (our ANSI code page passes bytes through).
std::string GetExeFolderUtf8();
std::string GetExeFolderAnsi();
std::u16string GetExeFolderWide();
// Start-up's choice of the game folder; a missing trailing '/' is added.
void SetExeFolder(std::string folder);

// The one rule for a path that game data or a script names, relative to
// the folder it is named from (the game folder, or the data folder for
// the game's images, sounds and maps): '\\' and '/' both separate, empty
// and "." components drop, and ".." takes back the component before it.
// Gives the '/'-separated result ("" for the folder itself), or nothing
// when the path would leave the folder: a leading separator (an absolute
// or network path), a ':' anywhere (a drive, or a stream name, which no
// file name of the games' own platform holds), a NUL, or a ".." with no
// component left to take back. Names such as "100%.txt", "a..b" or "..."
// are ordinary names. A lexical test: links are for ResolveInGameFolder
// and the file layer, which follow them only while they stay inside.
std::optional<std::string> NormalizePath(std::string_view path);

// Whether NormalizePath accepts the path.
bool IsSafeRelativePath(std::string_view path);

// Creates the folders along a relative path below `base` (absolute, ending
// in '/') and returns the path's last component (the file name): "" when
// the path ends in '/', the whole path when it has no '/' or is shorter than
// two bytes. The path is taken as NormalizePath reads it, so the folders
// are made where a file of that name goes; a path it refuses makes
// nothing. A folder that differs only in ASCII case is reused. The walk
// stops silently at a component that is a file or leads outside `base`;
// the caller finds that out when its file does not open. The working
// directory is never changed.
std::string MakeDirectoriesForPath(std::string path, std::string base);

// The absolute path a script-given relative path names in the game folder:
// the path as NormalizePath reads it, each existing component in its
// spelling on disk (case-blind), and the result inside the game folder
// once symbolic links are followed. Nothing when the path is refused or
// leads out.
std::optional<std::string> ResolveInGameFolder(std::string_view relative);

// Creates one folder at an absolute path (its parent must exist); true when
// it was made or already is a folder.
bool MakeFolder(const std::string& path);
