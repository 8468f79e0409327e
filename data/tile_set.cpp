/*
 * Loads the tileset list from a data file image: LoadFromImage checks the header, sets the shared
 * TilesetFormat from a format byte, then calls TileSet::Read for each record, and Read relies on
 * that global for its file count and flag width. A short file throws DataFileDamaged and, like a
 * wrong end byte, ends in a message box and 0.
 */
#include "data/tile_set.h"

#include "core/startup.h"
#include "data/data_read_buffer.h"
#include "data/broken_data_file.h"
#include "data/load_message_boxes.h"
#include "files/data_file_scramble.h"
#include "messages/system_message.h"
#include "platform/dialog.h"

namespace {

constexpr int32_t TILESET_HEADER_SIZE = 10;
constexpr uint8_t TILESET_END_BYTE = 0xCF;
// A name, eight file names, the check byte, the tag count, the skipped
// byte and the flag count.
constexpr int32_t MIN_TILESET_BYTES = 9 * 4 + 1 + 4 + 1 + 4;

// The fixed bytes at 1, 4, 5, 7 and 8 mark an image whose body is read as stored; byte 6 is left
// for the text encoding test.
bool IsPlain(const DataReadBuffer& in)
{
    return in.Size() > 8 && in.Data[1] == 'Z' && in.Data[4] == 'O' && in.Data[5] == 'R' && in.Data[7] == 'V' &&
           in.Data[8] == 'M';
}

// Older formats lack autotile slots: `count` zero entries go in at `at`.
// A list shorter than `at` is padded first so the slots land where the
// map code expects them.
template <class T>
void InsertSlots(std::vector<T>& list, size_t at, size_t count)
{
    if (list.size() < at) list.resize(at, 0);
    // Entries from at onward move up by count: 4 tags with at 8 and count 8 become 8, then 16.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), count, 0);
}

} // namespace

bool TileSet::Read(DataReadBuffer& in)
{
    Name = in.ReadString();
    int fileCount = TilesetFormat >= 4 ? 32 : TilesetFormat == 3 ? 16 : 8;
    // Slots past fileCount are emptied, e.g. 24 of the 32 in format 1 or 2.
    for (int i = 0; i < 32; ++i) Files[i] = i < fileCount ? in.ReadString() : std::string();
    if (in.ReadUInt8() != 0xFF)
        ShowLoadMessageBox(std::string(GetSystemMessage("タイルセットのロードに失敗しました、ファイル破損の可能性があります")), "");
    int32_t tagCount = in.ReadInt32();
    // The count is checked against the bytes left before it sizes Tags.
    in.CheckCount(tagCount, 1);
    Tags.resize(static_cast<size_t>(tagCount));
    in.ReadBlock(Tags.data(), tagCount);
    in.Skip(1);
    int32_t flagCount = in.ReadInt32();
    in.CheckCount(flagCount, TilesetFormat == 1 ? 1 : 4);
    TileFlags.resize(static_cast<size_t>(flagCount));
    for (auto& flag : TileFlags) flag = TilesetFormat == 1 ? in.ReadUInt8() : in.ReadInt32();
    if (TilesetFormat <= 2) {
        InsertSlots(Tags, 8, 8);
        InsertSlots(TileFlags, 8, 8);
        for (auto& flag : TileFlags)
            if (flag & 0x110) flag |= 0x200;
    }
    // Together with the step above, a format 1 or 2 list of 40 flags grows to 48, then 64, so the
    // cells of the base image start at 32.
    if (TilesetFormat <= 3) {
        InsertSlots(Tags, 16, 16);
        InsertSlots(TileFlags, 16, 16);
    }
    return true;
}

int32_t TileSetListType::Load()
{
    std::string path = DataFolderPath + "BasicData/TileSetData.dat";
    DataReadBuffer in;
    if (!in.LoadImage(path)) return 0;
    return LoadFromImage(in, path);
}

int32_t TileSetListType::LoadFromImage(DataReadBuffer& in, const std::string& reportName)
{
    LoadMessageBoxes boxes;
    auto endByteFailure = [&] {
        platform::ShowMessageBox(std::string(GetSystemMessage("タイルセットデータの読み込みに失敗しました")),
                                 std::string(GetSystemMessage("ファイル読み込みエラー")), platform::MessageBoxButtons::OkCancel);
        in.ReleaseImage();
        return 0;
    };
    try {
        uint8_t seeds[3] = {in.ByteAt(0), in.ByteAt(3), in.ByteAt(9)};
        uint8_t checksum = in.ByteAt(2);
        if (!IsPlain(in)) ScrambleDataFile(in.Data, TILESET_HEADER_SIZE, in.Size(), 3, seeds, 0, nullptr);
        in.Utf8 = in.ByteAt(6) == 'U' ? 1 : 0;
        in.Seek(TILESET_HEADER_SIZE);
        uint8_t format = in.ReadUInt8();
        // 0xCF gives format 1 and 0xD2 format 4; any other byte returns 0 without a message.
        if (format < 0xCF || format > 0xD2) {
            in.ReleaseImage();
            return 0;
        }
        TilesetFormat = format - 0xCF + 1;
        int32_t count = in.ReadInt32();
        in.CheckCount(count, MIN_TILESET_BYTES);
        resize(static_cast<size_t>(count));
        for (auto& tileSet : *this) tileSet.Read(in);
        if (in.ReadUInt8() != TILESET_END_BYTE) return endByteFailure();
        // The checksum runs from the header to the end byte; a mismatch is reported, but the list
        // still loads and 1 is returned.
        if (seeds[0] || seeds[1] || seeds[2])
            if (DataFileChecksum(in.Data, TILESET_HEADER_SIZE, in.Position) != checksum) ReportBrokenDataFile(reportName);
    } catch (const DataFileDamaged&) {
        // A short file never reaches its end byte.
        return endByteFailure();
    }
    in.ReleaseImage();
    return 1;
}
