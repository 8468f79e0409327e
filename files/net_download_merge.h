#pragma once
// Files a game staged below "_NetDownloadData" in its data folder during
// one run are moved into the data folder at the next start.
#include <string_view>

// Moves the staged tree into `dataFolderPath` (the data folder, ending in
// '/'), replacing files of the same name, then removes the staging folder
// if that left it empty. Stops are logged; nothing is shown.
void MergeNetDownloadFolder(std::string_view dataFolderPath);

// Moves every entry of `source` into `target`, recursively; a name that
// begins with '.' is left where it is. Returns 1 when everything was moved,
// 0 when refused (missing source, the same folder or one inside the other)
// or stopped at the first failure. A file is never lost: each one moves by
// an atomic rename, or across file systems by a copy that is complete
// before its source is deleted.
int MoveFolderTree(const char* source, const char* target);

// Moves one file over `to` (replacing it): a rename, or across file systems
// a copy that is flushed and renamed into place before `from` is deleted.
// False leaves `to` as it was.
bool MoveFile(const std::string& from, const std::string& to);

// Copies the regular file `from` to a temporary file beside `to`, flushes
// it and renames it over `to`. A missing source or a failed copy leaves
// `to` as it was; `from` is never followed as a link.
bool CopyFileReplacing(const std::string& from, const std::string& to);
