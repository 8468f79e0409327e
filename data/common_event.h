#pragma once
// The game's shared scripts, numbered from 0: CommonEvent.dat and the
// single ".common" files that a script imports.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/event_command.h"

class DataReadBuffer;

// Scripts name common events by number + 500,000 below 600,000, and their
// self variables by 15,000,000 + number x 100: no list holds more.
constexpr int32_t MAX_COMMON_EVENTS = 100000;

class CommonEventData {
public:
    CommonEventData();
    int32_t Id = 0;
    std::string Name;
    uint8_t Trigger = 0x20;
    int32_t ConditionVariable = 2000000;
    int32_t ConditionValue = 0;
    uint8_t HeaderByte1 = 0;
    uint8_t HeaderByte2 = 0;
    std::vector<EventCommand> Commands{EventCommand{}};
    std::vector<uint8_t> NoteBytes{0};
    std::string NoteText;
    std::vector<std::string> TextList;
    std::vector<uint8_t> ByteList;
    std::vector<std::vector<std::string>> TextLists;
    std::vector<std::vector<int32_t>> ValueLists;
    std::vector<int32_t> ValueList;
    int32_t Section3Value = 0;
    // Empty until a record holds it (then 100 texts): it is only stored, and
    // a hundred empty texts in each of many records is most of their memory.
    std::vector<std::string> TextTable;
    std::string Section4Text;
    int32_t ReturnVariable = -1;
    std::string Section5Text;

    // One record; false when it is damaged (a read failure is caught here).
    bool Read(DataReadBuffer& in);
};

class CommonEventListType : public std::vector<CommonEventData> {
public:
    CommonEventListType() : std::vector<CommonEventData>(1) {}
    // Appends default entries or drops trailing ones, then numbers them all.
    void Resize(int32_t count);
};

extern CommonEventListType& CommonEventList;

// Scripts call common events by name through this index; a later event of
// the same name wins. The ".common" import extends it.
extern std::map<std::string, int32_t>& CommonEventNameIndex;
// Each ".common" file imported since the list was last loaded, with the
// number of the first event it brought: a file is read once per load.
extern std::map<std::string, int32_t>& ImportedCommonFiles;

// After every load of CommonEvent.dat (title set-up, restart, test-play
// reload, applied save): forgets the imported files and indexes the list's
// named events anew.
void RebuildCommonEventNameIndex();

// Reads DataFolderName + name into CommonEventList: 1 loaded, 0 failed.
int32_t LoadCommonEvents(std::string_view name);
// The same over an image already in memory; `reportName` names the file in
// messages and the checksum report.
int32_t LoadCommonEventsFromImage(DataReadBuffer& in, CommonEventListType& list, const std::string& reportName);
// Reads a ".common" file into the list from number `first` on: the number
// of records read, or -1 (list unchanged).
int32_t ImportCommonEventFile(std::string_view path, int32_t first);
int32_t ImportCommonEventsFromImage(DataReadBuffer& in, CommonEventListType& list, int32_t first);

constexpr int32_t COMMON_EVENT_FILE_CP = 0x030C386C;
constexpr int32_t COMMON_EVENT_FILE_UTF8 = 0x030C386D;
