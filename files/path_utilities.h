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

// Creates the folders along a relative path below `base` (absolute, ending
// in '/') and returns the path's last component (the file name): "" when
// the path ends in '/', the whole path when it has no '/' or is shorter than
// two bytes. '\' counts as '/', every ".." is deleted (so "x/../y" walks
// x, x//y). A folder that differs only in ASCII case is reused. The walk
// stops silently at a component that is a file or leads outside `base`;
// the caller finds that out when its file does not open. The working
// directory is never changed.
std::string MakeDirectoriesForPath(std::string path, std::string base);

// Whether a script-given path may be used: no "//" or "\\" or '/' or '\' at
// the start, no ".." but at the very start, no ':' or '%', no "./" or ".\",
// and not ".." itself. A lexical test only: the open itself must go through
// ResolveInGameFolder, which also catches symbolic links.
bool IsSafeRelativePath(std::string path);

// Whether a component between '/' or '\' separators is "..".
bool HasDotDotComponent(std::string_view path);

// Whether a name of an image, sound, rule, mask or icon that the game data
// or a script gives may be opened below the data folder: no ".." component,
// no leading '/' or '\', no ':'. Names such as "100%.png" or "a..b.png"
// pass. The open itself still goes through the file layer, which confines
// it to the game folder (links too).
bool IsSafeAssetName(std::string_view name);

// The absolute path a script-given relative path names in the game folder:
// '\' becomes '/', each existing component takes its spelling on disk
// (case-blind), and the result must stay inside the game folder once
// symbolic links are followed. Nothing when the path is unsafe or leads out.
std::optional<std::string> ResolveInGameFolder(std::string_view relative);

// Creates one folder at an absolute path (its parent must exist); true when
// it was made or already is a folder.
bool MakeFolder(const std::string& path);
