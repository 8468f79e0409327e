/*
 * Decides on each call whether a common event's parallel interpreter exists: trigger kind 3 always
 * runs, and kind 2 runs while its condition variable compares true against ConditionValue, using
 * the comparison in the trigger's high bits. TestCommonEventCondition creates or drops the single
 * interpreter. BeginUpdate and EndUpdate bracket its run, so a drop asked for during that run only
 * stops it, and EndUpdate does the removal.
 */
#include "interpreter/parallel_common_event_runner.h"

#include "data/common_event.h"
#include "data/page_conditions.h"
#include "data/reference_numbers.h"
#include "data/variable_store.h"

namespace {

constexpr int START_PARALLEL_CONDITION = 2;
constexpr int START_PARALLEL_ALWAYS = 3;

bool ShouldRun(int32_t number)
{
    // A number outside the list never runs, so its interpreter is dropped.
    if (number < 0 || static_cast<size_t>(number) >= CommonEventList.size()) return false;
    const CommonEventData& event = CommonEventList[static_cast<size_t>(number)];
    const int kind = event.Trigger & 0x0F;
    if (kind == START_PARALLEL_ALWAYS) return true;
    if (kind != START_PARALLEL_CONDITION) return false;
    int32_t reference = event.ConditionVariable;
    // The running common event's own self variables.
    if (reference >= RUNNING_COMMON_SELF_FIRST && reference <= RUNNING_COMMON_SELF_LAST)
        reference = CommonSelfVariable(number, reference % COMMON_SELF_SLOTS);
    return CompareCondition(event.Trigger >> 4, Variables.GetVariable(reference), event.ConditionValue);
}

} // namespace

void ParallelCommonEventRunner::TestCommonEventCondition()
{
    if (ShouldRun(CommonEventNumber)) {
        // Holding again cancels a stop asked for earlier in the same run.
        stopPending = false;
        // An existing interpreter is kept, not restarted.
        if (!Interpreters.empty()) return;
        Game_Interpreter& interpreter = Interpreters.emplace_back();
        interpreter.isMain = false;
        interpreter.callDepth = 0;
        interpreter.textInputHandle = 0;
        interpreter.Clear();
        return;
    }
    if (updating) {
        // Stopped from inside its own run: the interpreter is still on the
        // call stack, so it only stops here and goes when the run returns.
        stopPending = true;
        if (!Interpreters.empty()) Interpreters.front().StopRun();
        return;
    }
    Interpreters.clear();
}

void ParallelCommonEventRunner::EndUpdate()
{
    updating = false;
    if (stopPending) Interpreters.clear();
    stopPending = false;
}
