/*
 * Reads the game-wide settings file into BasicGameDataType's four arrays. Load turns a path into
 * an in-memory image and passes it to LoadFromImage. LoadFromImage unscrambles the body when the
 * header lacks its plain-file letters, then reads in order: a byte block, the strings, two
 * scattered-text fields, the int16 block, two table offsets and a closing format byte. The byte
 * block sets the two language globals before the strings are read. After a successful read, speeds
 * and screen size are pulled into range.
 */
#include "data/basic_game_data.h"

#include "core/error_message.h"
#include "data/data_read_buffer.h"
#include "files/data_file_scramble.h"
#include "files/encoding.h"
#include "messages/system_message.h"
#include "platform/dialog.h"

namespace {

// Bytes 0-9 carry the seeds, the encoding mark and the plain-file letters; scrambling and reading
// both start after them.
constexpr int32_t GAME_DAT_HEADER_SIZE = 10;

constexpr int8_t DEFAULT_BYTES[35] = {32, 8, 8, 1, 60, 1, 0, 3, 0, 0, 0, 6, 6, 0, 0, 4, 4, 1,
                                      0,  1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};

bool IsPlain(const DataReadBuffer& in)
{
    return in.Size() > 8 && in.Data[1] == 'Z' && in.Data[4] == 'O' && in.Data[5] == 'R' && in.Data[7] == 'V' &&
           in.Data[8] == 'M';
}

// Formats a version kept times 100: 306 gives "3.06", 1005 gives "10.05".
std::string VersionText(int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", value / 100, value % 100);
    return text;
}

template <class T>
void GrowTo(std::vector<T>& list, int32_t count)
{
    if (list.size() < static_cast<size_t>(count)) list.resize(static_cast<size_t>(count));
}

} // namespace

// For example 24 gives 32, while 48 stays 48.
int32_t AcceptedTileSize(int32_t setting)
{
    return setting == 16 || setting == 32 || setting == 40 || setting == 48 ? setting : 32;
}

// The arrays only grow to their minimum sizes. Speeds k = 0..6 get 1, 2, 4 ... 64, in the odd
// Int16Settings slots 1-13 and the even slots 2-14.
void BasicGameDataType::SetDefaults()
{
    ByteSettings.resize(std::max<size_t>(ByteSettings.size(), 35));
    StringSettings.resize(std::max<size_t>(StringSettings.size(), 13));
    Int16Settings.resize(std::max<size_t>(Int16Settings.size(), 22));
    std::copy(std::begin(DEFAULT_BYTES), std::end(DEFAULT_BYTES), ByteSettings.begin());
    for (int k = 0; k < 7; ++k) {
        HeroMoveSpeed(k) = static_cast<int16_t>(1 << k);
        CharacterMoveSpeed(k) = static_cast<int16_t>(1 << k);
    }
    DataVersion() = 10000;
    ScreenWidth() = 640;
    ScreenHeight() = 480;
    EditorVersion() = RUNTIME_EDITOR_VERSION;
    GameTitle() = std::string(GetSystemMessage("新規ゲーム名"));
}

int32_t BasicGameDataType::Load(std::string_view path, bool showMessages)
{
    DataReadBuffer in;
    if (!in.LoadImage(path)) {
        if (showMessages)
            platform::ShowMessageBox(
                FormatSystemMessage("基本情報データ %s が見つかりません。\r\n\r\n以下のどちらかの理由が考えられます。\r\n\r\n・ファイルが存在しない。\r\n・暗号化ファイルとTovu.exeのバージョンが異なる。",
                                    path),
                std::string(GetSystemMessage("読み込みエラー")), platform::MessageBoxButtons::OkCancel);
        return 0;
    }
    return LoadFromImage(in, showMessages);
}

int32_t BasicGameDataType::LoadFromImage(DataReadBuffer& in, bool showMessages)
{
    try {
        // Taken before unscrambling; the header lies outside the scrambled range, so these bytes
        // stay as stored.
        uint8_t seeds[3] = {in.ByteAt(0), in.ByteAt(8), in.ByteAt(6)};
        in.Utf8 = GameDataUtf8 = in.ByteAt(9) == 'U' ? 1 : 0;
        in.Seek(GAME_DAT_HEADER_SIZE);
        if (!IsPlain(in)) ScrambleDataFile(in.Data, GAME_DAT_HEADER_SIZE, in.Size(), 3, seeds, 0, nullptr);

        int32_t byteCount = in.ReadInt32();
        in.CheckCount(byteCount, 1);
        GrowTo(ByteSettings, byteCount);
        in.ReadBlock(ByteSettings.data(), byteCount);

        // Before the strings, so that they convert with the new language.
        if (LanguageSetting() < 1) {
            // A setting of 0 or below gives game language 1. A setting of 2 or more (say 3) gives
            // game 3 and messages 1. A setting of 1 takes messages from MessageLanguageSetting.
            GameLanguage = 1;
            MessageLanguage = MessageLanguageSetting();
        } else {
            GameLanguage = LanguageSetting();
            MessageLanguage = LanguageSetting() >= 2 ? 1 : MessageLanguageSetting();
        }

        int32_t stringCount = in.ReadInt32();
        in.CheckCount(stringCount, 4);
        GrowTo(StringSettings, stringCount);
        for (int32_t i = 0; i < stringCount; ++i) StringSettings[i] = in.ReadString();

        int32_t formatOffset = in.ReadInt32();
        int32_t scatteredLength = in.ReadInt32();
        // Two tables of that many int16 must fit in the file.
        if (scatteredLength < 0 || scatteredLength > in.Size() / 4) DataReadBuffer::Damaged("scattered text length");
        ScatteredText().resize(static_cast<size_t>(scatteredLength), '\0');

        int32_t int16Count = in.ReadInt32();
        in.CheckCount(int16Count, 2);
        GrowTo(Int16Settings, int16Count);
        for (int32_t i = 0; i < int16Count; ++i) Int16Settings[i] = in.ReadInt16();

        // A warning only: loading goes on with the newer data.
        if (showMessages && EditorVersion() > RUNTIME_EDITOR_VERSION)
            platform::ShowMessageBox(
                FormatSystemMessage("編集されたゲームデータのバージョンよりTovu.exeのバージョンの方が\r\n古いため、クラッシュする可能性があります。\r\nその場合は新しいTovu.exeを使用してください。\r\n\r\nゲームデータのバージョン:%s\r\nTovu.exeのバージョン:%s",
                                    VersionText(EditorVersion()), VersionText(RUNTIME_EDITOR_VERSION)),
                std::string(GetSystemMessage("エラー")));

        int32_t firstTable = in.ReadInt32();
        int32_t secondTable = in.ReadInt32();
        std::vector<int16_t> first(static_cast<size_t>(scatteredLength)), second(first.size());
        in.Seek(firstTable);
        for (auto& v : first) v = in.ReadInt16();
        in.Seek(secondTable);
        for (auto& v : second) v = in.ReadInt16();
        for (int32_t i = 0; i < scatteredLength; ++i) {
            // Each character is the file byte at the sum of two table entries, wrapped to 16 bits:
            // 100 and 20 read byte 120, while -1 and 0 read byte 65535.
            uint16_t offset = static_cast<uint16_t>(first[i] + second[i]);
            ScatteredText()[i] = static_cast<char>(in.ByteAt(offset));
        }
        uint8_t format = in.ByteAt(formatOffset);
        // A wrong value throws into the handler below, which releases the image and reports the
        // file as damaged.
        if (format != 0xC2 && format != 0xC3) DataReadBuffer::Damaged("Game.dat format byte");
    } catch (const DataFileDamaged&) {
        in.ReleaseImage();
        ShowErrorMessage(std::string(GetSystemMessage("基本情報データ Game.dat が破損しているか、この実行ファイルが古くて読み込めません")), "", "");
        return 0;
    }
    in.ReleaseImage();

    for (int k = 0; k < 7; ++k) {
        if (HeroMoveSpeed(k) < 1) HeroMoveSpeed(k) = 1;
        if (CharacterMoveSpeed(k) < 1) CharacterMoveSpeed(k) = 1;
    }
    // Out-of-range sizes are pulled in: a stored width of 50 becomes 100, and 2000 becomes 1920.
    ScreenWidth() = std::clamp<int16_t>(ScreenWidth(), 100, 1920);
    ScreenHeight() = std::clamp<int16_t>(ScreenHeight(), 100, 1440);
    // Mode 0 fixes the screen at 20 by 15 tiles: tile 32 gives 640 by 480, and 48 gives 960 by
    // 720.
    if (ScreenSizeMode() == 0) {
        int32_t tile = AcceptedTileSize(TileSizeSetting());
        ScreenWidth() = static_cast<int16_t>(20 * tile);
        ScreenHeight() = static_cast<int16_t>(15 * tile);
    }
    // 10000 is the value SetDefaults gives; a code-page game whose data left it at or above that
    // is given version 229.
    if (GameDataUtf8 == 0 && DataVersion() >= 10000) DataVersion() = 229;
    return 1;
}
