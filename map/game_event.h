#pragma once
// One map event at run time: a character built from its map record that
// shows the page its conditions choose, moves by the page's move type,
// fades out when erased with a fade, runs a parallel page in its own
// interpreter and raises its start flag when its trigger fires.
#include <cstdint>
#include <vector>

#include "data/event_command.h"
#include "data/event_page.h"
#include "data/map_data.h"
#include "interpreter/game_interpreter.h"
#include "map/game_character.h"

// A list that holds nothing to run: no line, or only its closing line.
bool IsEmptyCommandList(const std::vector<EventCommand>& list);

// The parallel page's interpreter: none or one. An interpreter that is
// running when its event lets it go (a page change, a map set-up or
// clear, a load over the map) is never freed under its own run: it is
// stopped, runs no further command, and is freed once its run returns.
class EventInterpreterSlot {
public:
    EventInterpreterSlot() = default;
    // A copy takes the interpreter's state, never the running mark (a
    // copy is not what runs).
    EventInterpreterSlot(const EventInterpreterSlot& other) : list(other.list) {}
    EventInterpreterSlot& operator=(const EventInterpreterSlot& other);
    ~EventInterpreterSlot() { Release(); }

    bool empty() const { return list.empty(); }
    Game_Interpreter& front() { return list.front(); }
    const Game_Interpreter& front() const { return list.front(); }
    // A fresh interpreter in place of any held one.
    void Make();
    // Lets the interpreter go (see above).
    void Release();
    // Runs the interpreter for one frame; false when it was let go during
    // its run, so its event may be gone too.
    bool Run();

private:
    std::vector<Game_Interpreter> list;
};

class Game_Event : public Game_Character {
public:
    // An event of no record: no pages, so no refresh gives it one.
    Game_Event()
    {
        passThrough = 1;
        mapEvent.Pages.clear();
    }
    // Placed on the record's tile; the first page may shift it half a tile
    // up or left. Shows the page its conditions choose.
    Game_Event(int32_t mapId, const MapEvent& record);

    void Refresh() override;
    // False when the event's own parallel page let go of its interpreter
    // (the event itself may have gone, as with a map set-up).
    bool Update();
    void CheckTouchAt(int32_t x, int32_t y);
    void CheckAutoTriggers();
    // Start flag on, unless there is nothing to run or a fade is running.
    void Start();
    void RunPageMoveRoute();

    // The steps of the event's own movement: each tests the cell it aims
    // at for an event-touch start first (also when the step is blocked).
    void StepDown(bool turnIfBlocked);
    void StepLeft(bool turnIfBlocked);
    void StepRight(bool turnIfBlocked);
    void StepUp(bool turnIfBlocked);
    void StepLowerLeft(bool turnIfBlocked);
    void StepLowerRight(bool turnIfBlocked);
    void StepUpperLeft(bool turnIfBlocked);
    void StepUpperRight(bool turnIfBlocked);
    void MoveRandom();
    void MoveTowardPlayer();
    void MoveForward();

    int32_t mapId = -1;
    EventInterpreterSlot interpreters;
    // Index of the shown page in the record's pages, -1 none.
    int32_t pageIndex = -1;
    EventPage page;
    // 0 action button, 1 autorun, 2 parallel, 3 hero touch, 4 event touch.
    int32_t trigger = 0;
    uint8_t startFlag = 0;
    MapEvent mapEvent;
    // The shown page's script.
    std::vector<EventCommand> commands;
    // A fade-out erase: ticks left, length (-1 none running) and the
    // opacity it started from.
    int32_t fadeRemaining = -1;
    int32_t fadeTotal = -1;
    int32_t fadeStartOpacity = 0;

    // Sets the fade of the erase command: at once (0) or over `frames`.
    void StartFade(int32_t frames);

    // Collision extents: the shown page's option bytes 1 and 2.
    int32_t ExtentX() const;
    int32_t ExtentY() const;

private:
    bool HasExtents() const { return ExtentX() != 0 || ExtentY() != 0; }
    // The hero within the extents of an overlappable, grounded event.
    bool HeroStandsInside();
    void StepWithTouch(int32_t direction, bool turnIfBlocked);
    static void TouchStep(Game_Character& c, int32_t direction, bool turnIfBlocked);
};
