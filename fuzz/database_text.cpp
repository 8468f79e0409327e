// The CSV import over any bytes, into a type of number and text items.
#include "data/database.h"
#include "fuzz/data_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    platform::ClearLog();
    Database db;
    DatabaseTypeData type;
    type.itemCodes = {1000, 2000, 1001, 2001};
    db.typeData = {type};
    db.typeDefs = {DatabaseTypeDef()};
    db.SetDataCount(0, 4);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int32_t counted = db.ParseText(text, 0, 0, 100, false);
    if (counted > 0 && counted < 1000) db.SetDataCount(0, counted);
    db.ParseText(text, 0, 0, 100, true);
    db.ParseText(text, 0, 1, 0, true);
    return 0;
}
