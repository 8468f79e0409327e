#pragma once
// Placeholder of the event interpreter: the record with the members that the
// runtime core reads and writes, and operations that keep the interpreter
// idle. The interpreter issue replaces this file in place.
#include <array>
#include <cstdint>
#include <vector>

class Game_Interpreter {
public:
    // Where the running command list comes from; None = idle.
    enum class CommandSource { None, Own, CommonEvent, MapEventPage };

    Game_Interpreter() = default;
    Game_Interpreter(const Game_Interpreter& other);
    Game_Interpreter& operator=(const Game_Interpreter& other);
    Game_Interpreter(Game_Interpreter&& other) noexcept;
    Game_Interpreter& operator=(Game_Interpreter&& other) noexcept;
    ~Game_Interpreter() = default;

    void Setup(bool main);
    void Clear();
    void Update();
    bool IsRunning() const { return commands != CommandSource::None; }
    // Starts the common event `number` from its first line, as the frame
    // update restarts a finished parallel common event.
    void StartCommonEvent(int currentMapId, int number);

    bool isMain = false;
    int32_t callDepth = 0;
    int32_t pc = 0;
    bool windowWait = false;
    bool moveWait = false;
    bool keyInputWait = false;
    int32_t mapId = 0;
    int32_t mapEventId = -1;
    int32_t commonEventId = -1;
    int32_t waitFrames = 0;
    std::vector<Game_Interpreter> children;
    Game_Interpreter* parent = nullptr;
    std::array<int32_t, 500> branchState{};
    CommandSource commands = CommandSource::None;
    int32_t textInputHandle = 0;
    int32_t downloadWait = 0;

    // Calls seen by tests of the frame update.
    int updateCount = 0;

private:
    void RelinkChildren();
};

// The interpreter whose commands run right now (null when none).
extern Game_Interpreter* RunningInterpreter;
extern int32_t RunningMapEventId;
extern int32_t RunningCommonEventId;
extern int32_t RunningLine;
