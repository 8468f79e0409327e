/*
 * Loads a map file into MapData. Load checks the file name and reads the image. LoadFromImage
 * unscrambles it if needed, then reads the header, three chip layers and the events with their
 * pages, sorts the events by id and checks the checksum. A DataFileDamaged thrown during reading
 * shows one corruption box and returns false.
 */
#include "data/map_data.h"

#include "core/startup.h"
#include "data/data_read_buffer.h"
#include "data/broken_data_file.h"
#include "files/data_file_scramble.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "platform/dialog.h"

#include <algorithm>

namespace {

// Reading, unscrambling and the checksum all start at this offset.
constexpr int32_t MAP_HEADER_SIZE = 20;
// An absolute offset: the header size plus the four bytes skipped after it.
constexpr int32_t MAP_FORMAT_OFFSET = 24;
// Skipped byte, five int32, an empty name's length, the extra-byte count,
// the closing byte.
constexpr int32_t MIN_MAP_EVENT_BYTES = 1 + 4 * 5 + 4 + 4 + 1;

bool IsPlainMap(const DataReadBuffer& in)
{
    static constexpr char MARKER[] = "ZORVM";
    // A file under 15 bytes cannot hold the marker at bytes 10 to 14 and counts as scrambled.
    if (in.Size() < 15) return false;
    for (int i = 0; i < 5; ++i)
        if (in.Data[10 + i] != static_cast<uint8_t>(MARKER[i])) return false;
    return true;
}

void ShowCorruptedMap(std::string_view fileName)
{
    platform::ShowMessageBox(
        FormatSystemMessage("エラー：マップデータ %s が破損しているか、\r\nマップファイル形式ではありません。", fileName),
        std::string(GetSystemMessage("マップ移動エラー")));
}

} // namespace

MapHeader::MapHeader() : Name(std::string(GetSystemMessage("なし"))) {}

bool MapHeader::Read(DataReadBuffer& in)
{
    Name = in.ReadString();
    TilesetNumber = in.ReadInt32();
    Width = in.ReadInt32();
    Height = in.ReadInt32();
    EventCount = in.ReadInt32();
    return true;
}

bool MapEvent::Read(DataReadBuffer& in)
{
    in.Skip(4);
    Id = in.ReadInt32();
    Name = in.ReadString();
    X = in.ReadInt32();
    Y = in.ReadInt32();
    PageCount = in.ReadInt32();
    int32_t count = in.ReadInt32();
    in.CheckCount(count, 1);
    ExtraBytes.resize(static_cast<size_t>(count));
    in.ReadBlock(ExtraBytes.data(), count);
    return true;
}

// Negative sizes clamp to 0, so a layer of (-3, 5) holds no chips.
MapLayer::MapLayer(int32_t width, int32_t height, int32_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      chips_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill)
{
}

MapData::MapData() { Reset(); }

bool MapData::Reset()
{
    // Uses the header's current size, so layers match the default header until the header has been
    // read.
    Layers.assign(3, MapLayer(Header.Width, Header.Height, EMPTY_CHIP));
    return true;
}

// A linear scan returning the first match, which after the stable sort is the earliest of equal
// ids in the file; -1 when none match.
int32_t MapData::FindEventIndex(int32_t id) const
{
    for (size_t i = 0; i < Events.size(); ++i)
        if (Events[i].Id == id) return static_cast<int32_t>(i);
    return -1;
}

bool MapData::Load(std::string_view fileName)
{
    // Only DataFolderPath plus the checked name is ever opened.
    std::string path = DataFolderPath + std::string(fileName);
    DataReadBuffer in;
    // A map's file name comes from the game's database: it must stay inside
    // the data folder like any file it may name.
    if (fileName.empty() || !IsSafeRelativePath(fileName) || !in.LoadImage(path)) {
        std::string text = fileName.empty()
                               ? std::string(GetSystemMessage("マップファイル名が設定されていないマップに移動しようとしました。"))
                               : FormatSystemMessage("マップファイル %s がありません", path);
        platform::ShowMessageBox(text, std::string(GetSystemMessage("読み込みエラー")), platform::MessageBoxButtons::OkCancel);
        return false;
    }
    return LoadFromImage(in, fileName, path);
}

bool MapData::LoadFromImage(DataReadBuffer& in, std::string_view fileName, const std::string& fullPath)
{
    // Clearing first means a failed load never mixes this file with the previous map.
    Header = MapHeader();
    Layers.clear();
    Events.clear();
    try {
        // The three seeds come from bytes 0, 3 and 9, and the stored checksum from byte 2.
        uint8_t seeds[3] = {in.ByteAt(0), in.ByteAt(3), in.ByteAt(9)};
        uint8_t checksum = in.ByteAt(2);
        if (!IsPlainMap(in))
            ScrambleDataFile(in.Data, MAP_HEADER_SIZE, in.Size(), 3, seeds, 0, nullptr);
        // A 'U' at byte 16 marks the strings as UTF-8.
        in.Utf8 = in.ByteAt(16) == 'U' ? 1 : 0;
        in.Seek(MAP_HEADER_SIZE);
        in.Skip(4);
        uint8_t format = in.ByteAt(MAP_FORMAT_OFFSET);
        if (format != 'e' && format != 'f') DataReadBuffer::Damaged("map format byte");
        in.Skip(1);
        Header.Read(in);
        // The product is taken in 64 bits so a large width times height cannot overflow before the
        // comparison.
        if (Header.Width < 1 || Header.Height < 1 ||
            static_cast<int64_t>(Header.Width) * Header.Height > MAX_MAP_CHIPS)
            DataReadBuffer::Damaged("map size");
        Reset();
        // A leading -1 means no chip data is stored; all layers keep EMPTY_CHIP.
        if (in.PeekInt32() == -1) {
            in.Skip(4);
        } else {
            // Three layers of width×height four-byte chips must remain before any of them is read.
            in.CheckCount(3 * static_cast<int64_t>(Header.Width) * Header.Height, 4);
            for (auto& layer : Layers)
                for (auto& chip : layer.Chips()) chip = in.ReadInt32();
        }
        in.CheckCount(Header.EventCount, MIN_MAP_EVENT_BYTES);
        for (int32_t e = 0; e < Header.EventCount; ++e) {
            Events.emplace_back();
            MapEvent& event = Events.back();
            in.Skip(1);
            event.Read(in);
            // Page 0 reads into the page the event already holds, and each later page is appended
            // first; a page count of 0 reads no page.
            for (int32_t p = 0; p < event.PageCount; ++p) {
                if (p > 0) event.Pages.emplace_back();
                event.Pages.back().Read(in);
            }
            in.Skip(1);
        }
        // By id; equal ids keep their file order. A stable merge sort, since
        // a map written with falling ids would make any sort that moves one
        // event at a time quadratic in the event count.
        std::stable_sort(Events.begin(), Events.end(),
                         [](const MapEvent& a, const MapEvent& b) { return a.Id < b.Id; });
        in.Skip(1);
        // The checksum runs only when some seed is non-zero and covers offset 20 up to the end of
        // reading. A mismatch reports the file, but the load still succeeds.
        if (seeds[0] || seeds[1] || seeds[2])
            if (DataFileChecksum(in.Data, MAP_HEADER_SIZE, in.Position) != checksum) ReportBrokenDataFile(fullPath);
    } catch (const DataFileDamaged&) {
        // The image is released on both the failure and the success path.
        in.ReleaseImage();
        ShowCorruptedMap(fileName);
        return false;
    }
    in.ReleaseImage();
    return true;
}
