#pragma once
// Every game variable that is not a database cell or a field of a game
// object: self variables of map events, the normal and spare number sets,
// string variables and the self variables of the common events, all reached
// through one signed reference number whose range says what it names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Database;
class Game_SystemState;

// What a store holds, copied and moved member by member.
struct VariableStoreContents {
    Game_SystemState* systemState = nullptr;
    int32_t mapOverride = -1;
    std::vector<std::vector<std::vector<int32_t>>> mapSelfVariables;
    std::vector<std::vector<int32_t>> numberSets;
    std::vector<std::string> stringVariables;
    std::vector<std::vector<int32_t>> commonSelfNumbers;
    std::vector<std::vector<std::string>> commonSelfStrings;
};

class VariableStore : public VariableStoreContents {
public:
    VariableStore();
    // An empty store: no rows and ten empty sets,
    // without reading the game data that does not exist yet.
    struct Unloaded {};
    explicit VariableStore(Unloaded);
    VariableStore(const VariableStore&) = default;
    VariableStore& operator=(const VariableStore&) = default;
    // A moved-from store is left with empty containers.
    VariableStore(VariableStore&&) noexcept = default;
    // A store moved onto itself keeps its contents, which a container's
    // own move assignment does not promise.
    VariableStore& operator=(VariableStore&& other) noexcept
    {
        if (this != &other) VariableStoreContents::operator=(std::move(other));
        return *this;
    }
    ~VariableStore() = default;

    // Empties everything, then sizes the common-event rows after
    // CommonEventList and the ten number sets after the system database.
    void Reset();

    // Gives every common event up to `count` its self-variable rows (100
    // zeros, 5 empty texts), as an import that lengthens the list needs.
    void GrowCommonEventRows(size_t count);

    bool IsNumberReference(int32_t reference) const;
    // changeable replaces ChangeableDatabase for its range; null means the
    // global one.
    int32_t GetVariable(int32_t reference, Database* changeable = nullptr);
    void SetVariable(int32_t reference, int32_t value, Database* changeable = nullptr);
    // Storage of a number for the interpreter's fast command forms, or null.
    // Valid until a reset, a load or a database resize moves the storage.
    int32_t* GetVariableAddress(int32_t reference, int32_t commonEventNumber);

    std::string GetStringVariable(int32_t reference, Database* changeable = nullptr);
    void SetStringVariable(int32_t reference, Database* changeable, std::string text);

    // The settings and figures of the running game behind 9,000,000 and
    // 9,900,000; see system_values.cpp for the table.
    int32_t GetSpecialValue(int32_t index);
    void SetSpecialValue(int32_t index, int32_t value);
    std::string GetSpecialString(int32_t index);
    void SetSpecialString(int32_t index, std::string text);

private:
    int32_t TakeMap();
};

extern VariableStore& Variables;
