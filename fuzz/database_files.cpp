// A database pair from one input: the first two bytes give the length of
// the ".dat" image, the rest after it is the ".project".
#include "data/database.h"
#include "fuzz/data_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareDataFuzzing();
    platform::ClearLog();
    if (size < 2) return 0;
    size_t split = std::min<size_t>(size - 2, static_cast<size_t>(data[0] | (data[1] << 8)));
    std::vector<uint8_t> dat(data + 2, data + 2 + split), project(data + 2 + split, data + size);
    try {
        Database db;
        db.LoadFromImages(std::move(dat), std::move(project), "BasicData/DataBase", "fuzz.dat");
        if (!db.typeData.empty()) {
            db.SetDataCount(0, 3);
            db.GetDataName(0, 0, 0);
            std::string text;
            db.WriteText(text, 0, 0, 3);
        }
    } catch (const FuzzExit&) {
    }
    return 0;
}
