/*
 * Reads the common-event scripts from two kinds of file into a CommonEventListType.
 * LoadCommonEventsFromImage takes a CommonEvent.dat image: header seeds and checksum, optional
 * unscrambling, a count, one CommonEventData::Read per record, then a closing format byte and a
 * checksum over the body. ImportCommonEventsFromImage takes a ".common" image identified by a
 * leading magic number. It reads the records into a copy of the list from a given number on,
 * committing only when all succeed. Damaged data surfaces as a DataFileDamaged exception that each
 * reader catches itself.
 */
#include "data/common_event.h"

#include "core/startup.h"
#include "data/data_read_buffer.h"
#include "data/broken_data_file.h"
#include "data/load_message_boxes.h"
#include "files/data_file_scramble.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "platform/dialog.h"

namespace {

// Bytes 0-9 carry the seeds, checksum and plain-file letters, outside the scrambled range.
constexpr int32_t COMMON_EVENT_HEADER_SIZE = 10;
// Texts per record in TextTable, read only after the section byte that opens them.
constexpr int32_t TEXT_TABLE_SIZE = 100;
// Start byte, the header fields, an empty name, one command, a note count
// and a section byte.
constexpr int32_t MIN_RECORD_BYTES = 1 + 4 + 1 + 4 + 4 + 1 + 1 + 4 + 4 + MIN_EVENT_COMMAND_BYTES + 4 + 1;

void ShowVersionMismatch()
{
    ShowLoadMessageBox(std::string(GetSystemMessage("コモンイベントファイルの読み込みに失敗しました。\r\nデータのバージョンが違う可能性があります、最新ツールでロードしてください。")),
                       std::string(GetSystemMessage("読み込み失敗")));
}

// Grows `list` to `count` when it holds fewer; the stored entries are then
// read into its first `count` places.
template <class T>
void GrowTo(std::vector<T>& list, int32_t count)
{
    if (list.size() < static_cast<size_t>(count)) list.resize(static_cast<size_t>(count));
}

bool IsPlain(const DataReadBuffer& in)
{
    return in.Size() > 8 && in.Data[1] == 'Z' && in.Data[4] == 'O' && in.Data[5] == 'R' && in.Data[7] == 'V' &&
           in.Data[8] == 'C';
}

// Reads one section byte: true when the record ends here.
enum class Section { End, Next };
// A zero byte throws as damage. Any byte other than the two expected shows the version box, and
// since every call here passes false, the record then ends.
Section ReadSectionByte(DataReadBuffer& in, uint8_t endByte, uint8_t nextByte, bool otherGoesOn)
{
    uint8_t b = in.ReadUInt8();
    if (b == 0) DataReadBuffer::Damaged("common event section byte 0");
    if (b == endByte) return Section::End;
    if (b == nextByte) return Section::Next;
    ShowVersionMismatch();
    return otherGoesOn ? Section::Next : Section::End;
}

} // namespace

CommonEventData::CommonEventData()
    : TextList(11), ByteList(10), TextLists(10), ValueLists(10), ValueList(5)
{
}

// The lists are reset to their default sizes first, so nothing from an earlier read of the same
// entry carries over into a record that stops early.
bool CommonEventData::Read(DataReadBuffer& in)
{
    TextList.assign(11, {});
    ByteList.assign(10, 0);
    TextLists.assign(10, {});
    ValueLists.assign(10, {});
    ValueList.assign(5, 0);
    try {
        // A zero start byte means no record: false, which both list readers treat as damage.
        if (in.ReadUInt8() == 0) return false;
        Id = in.ReadInt32();
        Trigger = in.ReadUInt8();
        ConditionVariable = in.ReadInt32();
        ConditionValue = in.ReadInt32();
        HeaderByte1 = in.ReadUInt8();
        HeaderByte2 = in.ReadUInt8();
        Name = in.ReadString();
        ReadCommandList(in, in.ReadInt32(), Commands);
        int32_t noteCount = in.ReadInt32();
        in.CheckCount(noteCount, 1);
        GrowTo(NoteBytes, noteCount);
        in.ReadBlock(NoteBytes.data(), noteCount);
        if (noteCount >= 1) NoteText = in.ReadString();

        uint8_t first = in.ReadUInt8();
        if (first == 0) return false;
        // Here the record ends with only its base fields; the lists keep the defaults set above.
        if (first == 0x8E) return true;
        // Any other value shows the version box, but reading goes on as if the lists followed.
        if (first != 0x8F && first != 0x90) ShowVersionMismatch();

        int32_t k = in.ReadInt32();
        in.CheckCount(k, 4);
        GrowTo(TextList, k);
        for (int32_t i = 0; i < k; ++i) TextList[i] = in.ReadString();
        int32_t m = in.ReadInt32();
        in.CheckCount(m, 1);
        // Resized to exactly m, unlike the other lists, which only grow.
        ByteList.resize(static_cast<size_t>(m));
        in.ReadBlock(ByteList.data(), m);
        int32_t p = in.ReadInt32();
        in.CheckCount(p, 4);
        GrowTo(TextLists, p);
        for (int32_t i = 0; i < p; ++i) {
            int32_t q = in.ReadInt32();
            in.CheckCount(q, 4);
            GrowTo(TextLists[i], q);
            for (int32_t j = 0; j < q; ++j) TextLists[i][j] = in.ReadString();
        }
        int32_t r = in.ReadInt32();
        in.CheckCount(r, 4);
        GrowTo(ValueLists, r);
        for (int32_t i = 0; i < r; ++i) {
            int32_t s = in.ReadInt32();
            in.CheckCount(s, 4);
            GrowTo(ValueLists[i], s);
            for (int32_t j = 0; j < s; ++j) ValueLists[i][j] = in.ReadInt32();
        }
        int32_t t = in.ReadInt32();
        in.CheckCount(t, 4);
        GrowTo(ValueList, t);
        for (int32_t i = 0; i < t; ++i) ValueList[i] = in.ReadInt32();

        // Each further section is optional: the byte that closes one section (0x8F here) ends the
        // record, and the next value opens the following section.
        if (ReadSectionByte(in, 0x8F, 0x90, false) == Section::End) return true;
        Section3Value = in.ReadInt32();
        TextTable.resize(TEXT_TABLE_SIZE);
        for (auto& text : TextTable) text = in.ReadString();
        if (ReadSectionByte(in, 0x90, 0x91, false) == Section::End) return true;
        Section4Text = in.ReadString();
        if (ReadSectionByte(in, 0x91, 0x92, false) == Section::End) return true;
        Section5Text = in.ReadString();
        ReturnVariable = in.ReadInt32();
        // A wrong closing byte only shows the box; the record still counts as read.
        if (in.ReadUInt8() != 0x92) ShowVersionMismatch();
        return true;
    } catch (const DataFileDamaged&) {
        return false;
    }
}

// A negative count empties the list; every entry, old or new, gets its position as Id.
void CommonEventListType::Resize(int32_t count)
{
    resize(static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < size(); ++i) (*this)[i].Id = static_cast<int32_t>(i);
}

void RebuildCommonEventNameIndex()
{
    ImportedCommonFiles.clear();
    CommonEventNameIndex.clear();
    for (size_t i = 0; i < CommonEventList.size(); ++i) {
        const std::string& name = CommonEventList[i].Name;
        if (!name.empty()) CommonEventNameIndex[name] = static_cast<int32_t>(i);
    }
}

int32_t LoadCommonEvents(std::string_view name)
{
    std::string path = DataFolderName + std::string(name);
    DataReadBuffer in;
    if (!in.LoadImage(path)) {
        platform::ShowMessageBox(std::string(GetSystemMessage("コモンイベントデータの読み込みに失敗しました")),
                                 std::string(GetSystemMessage("読み込みエラー")));
        return 0;
    }
    return LoadCommonEventsFromImage(in, CommonEventList, path);
}

int32_t LoadCommonEventsFromImage(DataReadBuffer& in, CommonEventListType& list, const std::string& reportName)
{
    LoadMessageBoxes boxes;
    auto broken = [&] {
        in.ReleaseImage();
        platform::ShowMessageBox(FormatSystemMessage("コモンイベントファイル \"%s\"が破損しています。", reportName),
                                 "Error");
        return 0;
    };
    try {
        // Seeds come from header bytes 0, 3 and 9 and the stored checksum from byte 2, all taken
        // before unscrambling.
        uint8_t seeds[3] = {in.ByteAt(0), in.ByteAt(3), in.ByteAt(9)};
        uint8_t checksum = in.ByteAt(2);
        if (!IsPlain(in))
            ScrambleDataFile(in.Data, COMMON_EVENT_HEADER_SIZE, in.Size(), 3, seeds, 0, nullptr);
        in.Utf8 = in.ByteAt(6) == 'U' ? 1 : 0;
        in.Seek(COMMON_EVENT_HEADER_SIZE);
        uint8_t format = in.ReadUInt8();
        // An unknown format byte returns 0 without any message.
        if (format != 0x8F && format != 0x90 && format != 0xC9) {
            in.ReleaseImage();
            return 0;
        }
        int32_t count = in.ReadInt32();
        in.CheckCount(count, MIN_RECORD_BYTES);
        // For example, a count of 100001 is refused even when the file could hold that many
        // records.
        if (count > MAX_COMMON_EVENTS) DataReadBuffer::Damaged("more common events than can be numbered");
        // A record takes about a hundred times the bytes in memory that it
        // takes in the file: each entry is built when its record is read, so
        // a count that the file does not back up ends at its first missing
        // record. Existing entries are read into, as the resize would leave them.
        if (list.size() > static_cast<size_t>(count)) list.Resize(count);
        for (int32_t i = 0; i < count; ++i) {
            if (static_cast<size_t>(i) == list.size()) list.emplace_back();
            bool ok = list[i].Read(in);
            list[i].Id = i;
            if (!ok) return broken();
        }
        // The list already has count entries here; this call only renumbers them.
        list.Resize(count);
        uint8_t end = in.ReadUInt8();
        if (end != 0x8F && end != 0x90) {
            in.ReleaseImage();
            return 0;
        }
        // With all three seeds zero, no checksum is compared. Otherwise a mismatch over the body
        // read so far ends the program through ReportBrokenDataFile.
        if (seeds[0] || seeds[1] || seeds[2])
            if (DataFileChecksum(in.Data, COMMON_EVENT_HEADER_SIZE, in.Position) != checksum) ReportBrokenDataFile(reportName);
    } catch (const DataFileDamaged&) {
        return broken();
    }
    in.ReleaseImage();
    return 1;
}

int32_t ImportCommonEventFile(std::string_view path, int32_t first)
{
    // The path comes from a script: it must stay inside the game folder.
    if (!IsSafeRelativePath(path)) return -1;
    DataReadBuffer in;
    if (!in.LoadImage(path)) return -1;
    return ImportCommonEventsFromImage(in, CommonEventList, first);
}

int32_t ImportCommonEventsFromImage(DataReadBuffer& in, CommonEventListType& list, int32_t first)
{
    // A negative start number is refused before anything is read.
    if (first < 0) return -1;
    int32_t count = 0;
    try {
        int32_t magic = in.ReadInt32();
        // The leading number picks the text encoding; any other value means this is not an import
        // file.
        if (magic == COMMON_EVENT_FILE_CP) in.Utf8 = 0;
        else if (magic == COMMON_EVENT_FILE_UTF8) in.Utf8 = 1;
        else return -1;
        count = in.ReadInt32();
        in.CheckCount(count, MIN_RECORD_BYTES);
        // Summed in 64 bits so a large first cannot wrap: first 99990 with 20 records gives
        // 100010, which is over the limit, so the result is -1.
        if (static_cast<int64_t>(first) + count > MAX_COMMON_EVENTS) return -1;
        // Into a copy: a damaged record leaves the game's list as it was.
        // Entries past the list's end are built as their records are read.
        CommonEventListType imported = list;
        // Resizing to at least first fills any gap with default entries: a list of 5 imported at
        // 10 gains entries 5-9 before the records go to 10 and on.
        imported.Resize(std::max<int32_t>(static_cast<int32_t>(imported.size()), first));
        for (int32_t i = 0; i < count; ++i) {
            if (static_cast<size_t>(first + i) == imported.size()) imported.emplace_back();
            if (!imported[first + i].Read(in)) return -1;
            imported[first + i].Id = first + i;
        }
        list = std::move(imported);
    } catch (const DataFileDamaged&) {
        return -1;
    }
    in.ReleaseImage();
    return count;
}
