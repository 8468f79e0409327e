// Placeholder: see the header.
#include "interpreter/game_interpreter.h"

Game_Interpreter* RunningInterpreter = nullptr;
int32_t RunningMapEventId = -1;
int32_t RunningCommonEventId = -1;
int32_t RunningLine = 0;

Game_Interpreter::Game_Interpreter(const Game_Interpreter& other)
{
    *this = other;
}

Game_Interpreter& Game_Interpreter::operator=(const Game_Interpreter& other)
{
    if (this == &other) return *this;
    isMain = other.isMain;
    callDepth = other.callDepth;
    pc = other.pc;
    windowWait = other.windowWait;
    moveWait = other.moveWait;
    keyInputWait = other.keyInputWait;
    mapId = other.mapId;
    mapEventId = other.mapEventId;
    commonEventId = other.commonEventId;
    waitFrames = other.waitFrames;
    children = other.children;
    parent = other.parent;
    branchState = other.branchState;
    commands = other.commands;
    textInputHandle = other.textInputHandle;
    downloadWait = other.downloadWait;
    updateCount = other.updateCount;
    RelinkChildren();
    return *this;
}

Game_Interpreter::Game_Interpreter(Game_Interpreter&& other) noexcept
{
    *this = std::move(other);
}

Game_Interpreter& Game_Interpreter::operator=(Game_Interpreter&& other) noexcept
{
    if (this == &other) return *this;
    isMain = other.isMain;
    callDepth = other.callDepth;
    pc = other.pc;
    windowWait = other.windowWait;
    moveWait = other.moveWait;
    keyInputWait = other.keyInputWait;
    mapId = other.mapId;
    mapEventId = other.mapEventId;
    commonEventId = other.commonEventId;
    waitFrames = other.waitFrames;
    children = std::move(other.children);
    parent = other.parent;
    branchState = other.branchState;
    commands = other.commands;
    textInputHandle = other.textInputHandle;
    downloadWait = other.downloadWait;
    updateCount = other.updateCount;
    RelinkChildren();
    return *this;
}

void Game_Interpreter::RelinkChildren()
{
    for (auto& child : children) child.parent = this;
}

void Game_Interpreter::Setup(bool main)
{
    textInputHandle = 0;
    callDepth = 0;
    isMain = main;
    Clear();
}

void Game_Interpreter::Clear()
{
    mapId = 0;
    mapEventId = -1;
    commonEventId = -1;
    windowWait = false;
    moveWait = false;
    keyInputWait = false;
    waitFrames = 0;
    commands = CommandSource::None;
    children.clear();
    std::fill(branchState.begin(), branchState.begin() + 50, 0);
}

void Game_Interpreter::Update() { ++updateCount; }

void Game_Interpreter::StartCommonEvent(int currentMapId, int number)
{
    Clear();
    mapId = currentMapId;
    commands = CommandSource::CommonEvent;
    mapEventId = -1;
    commonEventId = number;
    pc = 0;
}
