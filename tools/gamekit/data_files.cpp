/*
 * Serializes the game's data files, namely settings, maps, common events and tile sets, into byte
 * vectors. Most writers begin with a fixed-size header holding the three seed bytes and, when
 * plainMarker is set, marker letters, write the body through a ByteWriter in the chosen text
 * encoding, then pass the buffer and header length to SealDataFile. WriteCommonFile writes no
 * header and skips SealDataFile; WriteFileBytes saves any result to disk.
 */
#include "tools/gamekit/data_files.h"

#include <fstream>
#include <stdexcept>

#include "tools/gamekit/data_records.h"
#include "tools/gamekit/scramble.h"

namespace gamekit {

// The marker letters of the files whose header is ten bytes.
void PutShortHeader(ByteWriter& out, const DataFileOptions& options, char kindLetter)
{
    // Replaces anything already in the buffer: seeds go to bytes 0, 3 and 9, marker letters to 1,
    // 4, 5, 7 and 8, and byte 6 flags UTF-8 text.
    out.bytes.assign(10, 0);
    out.bytes[0] = options.seeds[0];
    out.bytes[3] = options.seeds[1];
    out.bytes[9] = options.seeds[2];
    if (options.plainMarker) {
        out.bytes[1] = 'Z';
        out.bytes[4] = 'O';
        out.bytes[5] = 'R';
        out.bytes[7] = 'V';
        out.bytes[8] = static_cast<uint8_t>(kindLetter);
    }
    out.bytes[6] = options.utf8 ? 'U' : 0;
}

GameDatContent DefaultGameDat(const std::string& title)
{
    GameDatContent c;
    c.byteSettings = {32, 8, 8, 1, 60, 1, 0, 3, 0, 0, 0, 6, 6, 0, 0, 4, 4, 1,
                      0,  1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    c.stringSettings.assign(13, "");
    c.stringSettings[0] = title;
    c.int16Settings.assign(22, 0);
    // Pairs at indices 1 and 2, 3 and 4, up to 13 and 14 get 1, 2, 4 up to 64; indices 0 and 19 to
    // 21 stay 0.
    for (int k = 0; k < 7; ++k) c.int16Settings[2 * k + 1] = c.int16Settings[2 * k + 2] = static_cast<int16_t>(1 << k);
    c.int16Settings[15] = 10000;
    c.int16Settings[16] = 640;
    c.int16Settings[17] = 480;
    c.int16Settings[18] = 306;
    return c;
}

std::vector<uint8_t> WriteGameDat(const GameDatContent& content, const DataFileOptions& options)
{
    ByteWriter out(options.utf8, options.codePage);
    out.bytes.assign(10, 0);
    out.bytes[0] = options.seeds[0];
    // This file puts its seeds at 0, 8 and 6; with the marker on, byte 8 is overwritten with 'M',
    // so seeds[1] does not survive in the header.
    out.bytes[8] = options.seeds[1];
    out.bytes[6] = options.seeds[2];
    if (options.plainMarker) {
        out.bytes[1] = 'Z';
        out.bytes[4] = 'O';
        out.bytes[5] = 'R';
        out.bytes[7] = 'V';
        out.bytes[8] = 'M';
    }
    out.bytes[9] = options.utf8 ? 'U' : 0;
    out.I32(static_cast<int64_t>(content.byteSettings.size()));
    for (int8_t b : content.byteSettings) out.U8(b);
    out.I32(static_cast<int64_t>(content.stringSettings.size()));
    for (const auto& s : content.stringSettings) out.Str(s);
    size_t formatOffsetAt = out.Size();
    // Placeholder for the offset of formatByte, patched once the text's length is known.
    out.I32(0);
    size_t scattered = content.scatteredText.size();
    out.I32(static_cast<int64_t>(scattered));
    out.I32(static_cast<int64_t>(content.int16Settings.size()));
    for (int16_t v : content.int16Settings) out.I16(v);
    // The 8 skips the two table offsets written next; with n text bytes each table holds n int16
    // entries, so the text starts 4n bytes after tablesAt.
    size_t tablesAt = out.Size() + 8;
    size_t firstTable = tablesAt, secondTable = tablesAt + 2 * scattered, textAt = tablesAt + 4 * scattered;
    out.I32(static_cast<int64_t>(firstTable)).I32(static_cast<int64_t>(secondTable));
    // Each text byte sits at textAt + i, reached as the sum of two entries.
    for (size_t i = 0; i < scattered; ++i) out.I16(static_cast<int>((textAt + i) / 3));
    for (size_t i = 0; i < scattered; ++i) out.I16(static_cast<int>(textAt + i - (textAt + i) / 3));
    out.Raw(content.scatteredText);
    out.PutI32At(formatOffsetAt, static_cast<int64_t>(out.Size()));
    out.U8(content.formatByte);
    // Game.dat has no checksum byte.
    SealDataFile(out.bytes, 10, -1, options.seeds, options.plainMarker);
    return out.bytes;
}

std::vector<uint8_t> WriteMapFile(const MapData& map, const MapFileOptions& options)
{
    ByteWriter out(options.utf8, options.codePage);
    out.bytes.assign(20, 0);
    out.bytes[0] = options.seeds[0];
    out.bytes[3] = options.seeds[1];
    out.bytes[9] = options.seeds[2];
    if (options.plainMarker) {
        const char* marker = "ZORVM";
        for (int i = 0; i < 5; ++i) out.bytes[10 + i] = static_cast<uint8_t>(marker[i]);
    }
    // Maps use a 20-byte header: seeds at 0, 3 and 9, the marker at 10 to 14, the UTF-8 flag at
    // 16.
    out.bytes[16] = options.utf8 ? 'U' : 0;
    out.I32(0).U8(options.formatByte);
    const MapHeader& h = map.Header;
    out.Str(h.Name).I32(h.TilesetNumber).I32(h.Width).I32(h.Height).I32(static_cast<int64_t>(map.Events.size()));
    if (!options.storeLayers) {
        // -1 is written in place of the three layers when storeLayers is off.
        out.I32(-1);
    } else {
        // Each layer is written column by column, x outer and y inner; cells beyond a layer's own
        // size become EMPTY_CHIP, and Layers.at throws if there are fewer than three layers.
        for (int layer = 0; layer < 3; ++layer)
            for (int32_t x = 0; x < h.Width; ++x)
                for (int32_t y = 0; y < h.Height; ++y) {
                    const auto& chips = map.Layers.at(layer);
                    out.I32(static_cast<size_t>(x) < chips.size() && static_cast<size_t>(y) < static_cast<size_t>(chips.Height())
                                ? chips[x][y]
                                : EMPTY_CHIP);
                }
    }
    for (const auto& event : map.Events) {
        // Each event opens with a zero byte and a zero int32 and closes with a zero byte; one more
        // zero byte after the loop ends the list.
        out.U8(0).I32(0).I32(event.Id).Str(event.Name).I32(event.X).I32(event.Y).I32(event.PageCount);
        out.I32(static_cast<int64_t>(event.ExtraBytes.size()));
        for (uint8_t b : event.ExtraBytes) out.U8(b);
        for (int32_t p = 0; p < event.PageCount; ++p) {
            // Only the first PageCount pages are written; extra pages are ignored, and too few
            // throw.
            if (static_cast<size_t>(p) >= event.Pages.size()) throw std::invalid_argument("PageCount above the pages given");
            WriteEventPage(out, event.Pages[static_cast<size_t>(p)]);
        }
        out.U8(0);
    }
    out.U8(0);
    SealDataFile(out.bytes, 20, 2, options.seeds, options.plainMarker);
    return out.bytes;
}

std::vector<uint8_t> WriteCommonEventDat(const std::vector<CommonEventData>& events,
                                          const CommonEventFileOptions& options)
{
    ByteWriter out(options.utf8, options.codePage);
    PutShortHeader(out, options, 'C');
    out.U8(options.formatByte).I32(static_cast<int64_t>(events.size()));
    for (const auto& e : events) WriteCommonEventRecord(out, e, options.lastSection);
    out.U8(options.endByte);
    SealDataFile(out.bytes, 10, 2, options.seeds, options.plainMarker);
    return out.bytes;
}

std::vector<uint8_t> WriteCommonFile(const std::vector<CommonEventData>& events, bool utf8, int codePage,
                                      uint8_t lastSection)
{
    ByteWriter out(utf8, codePage);
    // The leading int32 differs only by the UTF-8 choice.
    out.I32(utf8 ? 0x030C386D : 0x030C386C).I32(static_cast<int64_t>(events.size()));
    for (const auto& e : events) WriteCommonEventRecord(out, e, lastSection);
    return out.bytes;
}

std::vector<uint8_t> WriteTileSetData(const std::vector<TileSet>& tileSets, const TileSetFileOptions& options)
{
    ByteWriter out(options.utf8, options.codePage);
    PutShortHeader(out, options, 'M');
    // Format 2, for example, writes D0, eight file names per tile set and each flag as an int32;
    // format 1 stores flags as single bytes, format 3 has 16 names, and 4 and above have 32.
    out.U8(0xCE + options.format).I32(static_cast<int64_t>(tileSets.size()));
    int fileCount = options.format >= 4 ? 32 : options.format == 3 ? 16 : 8;
    for (const auto& t : tileSets) {
        out.Str(t.Name);
        // Files must hold at least fileCount names.
        for (int i = 0; i < fileCount; ++i) out.Str(t.Files[static_cast<size_t>(i)]);
        out.U8(options.checkByte);
        out.I32(static_cast<int64_t>(t.Tags.size()));
        for (uint8_t tag : t.Tags) out.U8(tag);
        out.U8(0);
        out.I32(static_cast<int64_t>(t.TileFlags.size()));
        for (int32_t flag : t.TileFlags) {
            if (options.format == 1) out.U8(flag);
            else out.I32(flag);
        }
    }
    out.U8(options.endByte);
    SealDataFile(out.bytes, 10, 2, options.seeds, options.plainMarker);
    return out.bytes;
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Parent folders are created first; a failed open or write ends in std::runtime_error.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

} // namespace gamekit
