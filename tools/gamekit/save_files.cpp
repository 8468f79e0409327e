#include "tools/gamekit/save_files.h"

#include "tools/gamekit/byte_writer.h"
#include "tools/gamekit/scramble.h"

namespace gamekit {
namespace {

void Text(ByteWriter& out, const std::string& text, int16_t version)
{
    const std::string bytes = out.Utf8() ? text : EncodeForCodePage(text, 932);
    // Before version 111 a text's length is an int16.
    if (version < 111) out.I16(static_cast<int>(bytes.size()) + 1);
    else out.I32(static_cast<int64_t>(bytes.size()) + 1);
    out.Raw(bytes).U8(0);
}

} // namespace

std::vector<uint8_t> SaveVariablesBlock(const SaveVariables& v, int16_t version, bool utf8, int codePage)
{
    ByteWriter out(utf8, codePage);
    out.I32(v.seed).I32(static_cast<int64_t>(v.mapSelf.size()));
    for (const auto& map : v.mapSelf) {
        out.I32(static_cast<int64_t>(map.size()));
        for (const auto& event : map) {
            out.U8(static_cast<int>(event.size()));
            for (int32_t value : event) out.I32(value);
        }
    }
    out.I32(static_cast<int64_t>(v.numberSets.size()));
    for (const auto& set : v.numberSets) {
        out.I32(static_cast<int64_t>(set.size()));
        for (int32_t value : set) out.I32(value);
    }
    out.I32(static_cast<int64_t>(v.strings.size()));
    for (const auto& text : v.strings) Text(out, text, version);
    out.I32(static_cast<int64_t>(v.commonNumbers.size()));
    for (const auto& row : v.commonNumbers) {
        out.U8(static_cast<int>(row.size()));
        for (int32_t value : row) out.I32(value);
    }
    out.I32(static_cast<int64_t>(v.commonStrings.size()));
    for (const auto& row : v.commonStrings) {
        out.U8(static_cast<int>(row.size()));
        for (const auto& text : row) Text(out, text, version);
    }
    return out.bytes;
}

std::vector<uint8_t> SaveDatabaseTypeBlock(const SaveDatabaseType& type, int16_t version, bool utf8, int codePage)
{
    ByteWriter out(utf8, codePage);
    out.I32(-2).I32(type.dataNameMode).I32(static_cast<int64_t>(type.itemCodes.size()));
    for (int32_t code : type.itemCodes) out.I32(code);
    out.I32(static_cast<int64_t>(type.rows.size()));
    for (const auto& [numbers, texts] : type.rows) {
        for (int32_t value : numbers) out.I32(value);
        for (const auto& text : texts) Text(out, text, version);
    }
    return out.bytes;
}

std::vector<uint8_t> SaveBody(const SaveFileSpec& spec)
{
    const bool utf8 = spec.utf8Flag == 'U';
    ByteWriter out(utf8, spec.codePage);
    out.U8(spec.openingMarker);
    const std::string title = utf8 ? spec.title : EncodeForCodePage(spec.title, spec.codePage);
    out.I16(static_cast<int>(title.size()) + 1).Raw(title).U8(0);
    out.I16(spec.version);
    out.Raw(spec.mapBlock).Raw(spec.systemStateBlock);
    out.Raw(spec.rawVariables.empty() ? SaveVariablesBlock(spec.variables, spec.version, utf8, spec.codePage)
                                      : spec.rawVariables);
    out.Raw(spec.heroBlock);
    out.I16(spec.pictureCount).Raw(spec.pictureBlocks);
    if (!spec.rawDatabase.empty()) {
        out.Raw(spec.rawDatabase);
    } else {
        out.U8(111).I32(static_cast<int64_t>(spec.database.size()));
        for (const auto& type : spec.database)
            out.Raw(SaveDatabaseTypeBlock(type, spec.version, utf8, spec.codePage));
    }
    out.U8(0).U8(spec.closingMarker);
    return out.bytes;
}

std::vector<uint8_t> SaveFile(const SaveFileSpec& spec)
{
    std::vector<uint8_t> file(20, spec.filler);
    file[0] = spec.seeds[0];
    file[3] = spec.seeds[1];
    file[9] = spec.seeds[2];
    file[6] = spec.utf8Flag;
    file[8] = 0;
    const std::vector<uint8_t> body = SaveBody(spec);
    file.insert(file.end(), body.begin(), body.end());
    const bool seeded = spec.seeds[0] || spec.seeds[1] || spec.seeds[2];
    file[2] = seeded ? BodySum(file, 20, file.size()) : 0;
    file.insert(file.end(), spec.trailing.begin(), spec.trailing.end());
    ScrambleBody(file, 20, file.size(), spec.seeds);
    return file;
}

} // namespace gamekit
