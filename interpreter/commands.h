// The handlers of the command codes, as member operations of
// Game_Interpreter: this header is included inside the class body (so it
// has no include guard and declares members only). A handler returns true
// when its command is finished; the dispatcher's table says whether that
// result ends the pass or the run goes straight on.
//
// Read the command through CurrentCommand(), Arg(i) and Text(i), and keep
// no reference to it across a call that can replace lists (a start of the
// next event, an import, a load): the list is resolved afresh each time.

// Message and choice (codes 101, 102).
bool CommandShowMessage();
bool CommandChoice();
bool SetupChoices(const EventCommand& choice);
// Debug text (106).
bool CommandDebugText();
// Number and string branches (111, 112).
bool CommandNumberBranch();
bool CommandStringBranch();
// Variable operation (121) and its relatives (122, 124).
bool CommandVariableOperation();
bool CommandStringOperation();
bool CommandVariableOperationPlus();
// Source 3 of code 124: values of the running game by number.
int32_t OtherValue(int32_t n);
// Input (123, 125, 126); PollKeyInput runs the key-input wait.
bool CommandKeyInput();
bool CommandAutoInput();
bool CommandInputControl();
void PollKeyInput();
// Transfer (130), sound (140), picture (150).
bool CommandTransfer();
bool CommandSound();
bool CommandPicture();
// Screen colour (151), prepared transition (162), scroll (281).
bool CommandScreenColor();
bool CommandPrepareTransition();
bool CommandScrollScreen();
// Erase event (173) and move route (201).
bool CommandEraseEvent();
bool CommandMoveRoute();
// Calls (210, 300).
bool CommandCallEvent();
bool CommandCallCommonEventByName();
// Save data (220, 221, 222).
bool CommandSaveLoad();
bool CommandReadSaveData();
bool CommandWriteSaveData();
// Tile change (242).
bool CommandChangeTile();
// Database (250, 251, 252).
bool CommandDatabase();
bool CommandDatabaseCsv();
bool CommandDatabaseInsertRemove();
// Download (260), party (270), effect (290), system (10001).
bool CommandDownload();
bool CommandPartyOperation();
bool CommandEffect();
bool CommandSystem();
// Commands done by the dispatcher itself.
bool CommandClearChoice();
bool CommandClearMessage();
bool CommandClearDebugText();
bool CommandRemovedVoice();
bool CommandSetTransition();
bool CommandCaptureScreen();
bool CommandReturnToTitle();
bool CommandQuitGame();
bool CommandFreezeScreen();
bool CommandUnfreezeScreen();
bool CommandWait();
bool CommandWaitForMoves();
bool CommandStartEvent();
bool CommandMoveDuringEventsOn();
bool CommandMoveDuringEventsOff();
bool CommandSetTileFlag();
bool CommandChangeTileset();
bool CommandShakeScreen();
bool CommandNothing();
// The prepared forms of the fast-command pre-pass.
bool CommandFastForm();
// Flow (loops, cases, labels).
bool CommandBranchCase();
bool CommandChoiceCase();
bool CommandLoopStart();
bool CommandLoopStartCounted();
bool CommandLoopContinue();
bool CommandLoopEnd();
bool CommandBranchEnd();
