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
