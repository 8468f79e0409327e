#pragma once
// The program's spine: start-up, the title set-up and the outer state
// loop, shutdown and the restart.
#include <string>
#include <vector>

// Runs the game from its argument vector (argv[0] included). Returns -1
// when start-up fails; after a normal end the value has no meaning.
int RunGame(const std::vector<std::string>& argv);

// Ends the run in order and leaves the process with `status`: 0 after a
// normal end or a closed window, 1 after a failure.
[[noreturn]] void ShutdownGame(int status);

// Starts the program again with the argument vector and the working
// directory it was started with. Returns only when that fails (after
// ShutdownGame(1)).
[[noreturn]] void RestartProcess();

// Puts every program-wide value and game object back to its state before
// start-up, so that an in-process driver can run several games in turn.
void ResetProgramState();

// Whether the game folder comes first on the command line: a first
// argument that is not a command-line token and is a folder or a path.
bool IsGameFolderArgument(const std::string& arg);

// Writes Start 0 to Game.ini when this run wrote Start 1 and has not
// cleared it: a run that ends on a damaged data file did start, and the
// next start must not report a failed one.
void ClearPendingStartMark();
