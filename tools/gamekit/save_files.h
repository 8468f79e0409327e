#pragma once
// Save files from the format tables: 20-byte header (seeds at 0, 3, 9,
// checksum at 2, 'U' at 6, 0 at 8, filler elsewhere), then the body
// scrambled with the seeds. Written apart from the runtime's writer and
// readers so a fault in one shows against the other.
#include <cstdint>
#include <string>
#include <vector>

namespace gamekit {

struct SaveVariables {
    int32_t seed = 12345;
    // map -> event -> self variables
    std::vector<std::vector<std::vector<int32_t>>> mapSelf;
    std::vector<std::vector<int32_t>> numberSets;
    std::vector<std::string> strings;
    std::vector<std::vector<int32_t>> commonNumbers;
    std::vector<std::vector<std::string>> commonStrings;
};

struct SaveDatabaseType {
    int32_t dataNameMode = 0;
    std::vector<int32_t> itemCodes;
    // Per row: the number cells, then the text cells.
    std::vector<std::pair<std::vector<int32_t>, std::vector<std::string>>> rows;
};

struct SaveFileSpec {
    uint8_t seeds[3] = {0, 0, 0};
    uint8_t filler = 0x11;
    // Header byte 6: 'U' marks UTF-8 texts; anything else the code page.
    uint8_t utf8Flag = 'U';
    int codePage = 932;
    int16_t version = 138;
    std::string title = "Zorv Demo";
    uint8_t openingMarker = 25;
    uint8_t closingMarker = 25;
    // Raw blocks the runtime reads through other subsystems (empty until
    // they exist): map, system state, hero.
    std::vector<uint8_t> mapBlock, systemStateBlock, heroBlock;
    int16_t pictureCount = 0;
    std::vector<uint8_t> pictureBlocks;
    SaveVariables variables;
    std::vector<SaveDatabaseType> database;
    // Replaces the whole variables block when not empty.
    std::vector<uint8_t> rawVariables;
    // Replaces the database part (marker, count, types) when not empty.
    std::vector<uint8_t> rawDatabase;
    std::vector<uint8_t> trailing;
};

// The plain body (from offset 20) of a save.
std::vector<uint8_t> SaveBody(const SaveFileSpec& spec);
// The whole file: header, checksum over the body up to the closing marker
// (the trailing bytes are left out), scrambled body.
std::vector<uint8_t> SaveFile(const SaveFileSpec& spec);
// The variables block alone.
std::vector<uint8_t> SaveVariablesBlock(const SaveVariables& variables, int16_t version, bool utf8, int codePage);
// One database type block.
std::vector<uint8_t> SaveDatabaseTypeBlock(const SaveDatabaseType& type, int16_t version, bool utf8, int codePage);

} // namespace gamekit
