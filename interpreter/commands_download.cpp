// Download (260): prepares the URL, the target path and the POST body and
// hands them to the download service.
#include "interpreter/game_interpreter.h"

#include "core/error_message.h"
#include "data/basic_game_data.h"
#include "files/base64_url.h"
#include "files/encoding.h"
#include "files/http_download.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "text/text_codes.h"

namespace {

constexpr int32_t OPTION_URL_UTF8 = 0x2;
constexpr int32_t OPTION_ENCODE_QUERY = 0x4;
constexpr int32_t OPTION_POST = 0x10;
constexpr int32_t OPTION_BODY_UTF8 = 0x20;
constexpr int32_t OPTION_ENCODE_BODY = 0x40;
constexpr int32_t OPTION_KEEP_RECEIVED_TEXT = 0x100;
constexpr int32_t TARGET_DOES_NOTHING = -4;

bool IsUtf8Game() { return BasicGameData.GameDataUtf8 > 0; }

std::string ToGameCodePage(const std::string& utf8) { return Utf8ToCodePage(utf8.c_str(), std::string(GameLocaleName())); }

} // namespace

bool Game_Interpreter::CommandDownload()
{
    const EventCommand* command = CurrentCommand();
    if (command == nullptr) return true;
    std::string url = ExpandTextCodes(Text(0), mapEventId, commonEventId, mapId, true);
    const std::string path = MarkersToEscapeText(ExpandTextCodes(Text(1), mapEventId, commonEventId, mapId, true));
    const bool wait = (Arg(1) & 2) != 0;
    int32_t target = Arg(2);
    // Targets 1600000-1699999 are remapped by the running common event's id and their last two
    // digits. In common event 3, 1600005 becomes 15000000 + 3*100 + 5 = 15000305. Outside a common
    // event (id below 0) the target becomes 0.
    if (target >= 1600000 && target <= 1699999)
        target = commonEventId >= 0 ? 15000000 + commonEventId * 100 + target % 100 : 0;
    const bool hasOptions = ArgCount() >= 4;
    const int32_t options = hasOptions ? Arg(3) : 0;
    const bool utf8 = IsUtf8Game();
    // The URL stays UTF-8 only when the URL bit is set and the game is UTF-8; otherwise it is
    // converted to the game's code page.
    if (!((options & OPTION_URL_UTF8) && utf8)) url = ToGameCodePage(url);
    const bool convert = !((options & OPTION_KEEP_RECEIVED_TEXT) && utf8);
    bool post = false;
    std::string body;
    if (options & OPTION_ENCODE_QUERY) {
        // Only the text after the first '?' is encoded, and the '?' itself is kept. A URL with no
        // '?' is left alone.
        const size_t question = url.find('?');
        if (question != std::string::npos) url = url.substr(0, question + 1) + EncodeUrl(url.substr(question + 1));
    }
    // A POST needs both the bit and a third string; without either the body stays empty and post
    // stays false.
    if ((options & OPTION_POST) && command->Strings.size() >= 3) {
        post = true;
        body = MarkersToEscapeText(ExpandTextCodes(Text(2), mapEventId, commonEventId, mapId, true));
        if (!((options & OPTION_BODY_UTF8) && utf8)) body = ToGameCodePage(body);
        // The body is encoded after the code-page step, so the encoding works on the bytes that
        // will be sent.
        if (options & OPTION_ENCODE_BODY) body = EncodeUrl(body);
    }
    // The -4 target ends the command here, after the URL and body are built but before the path
    // check and the download.
    if (target == TARGET_DOES_NOTHING) return true;
    // An empty path is the game folder itself.
    if (!path.empty() && !ResolveInGameFolder(path)) {
        ShowErrorMessage(GetSystemMessage("エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"), path,
                         FormatProcessingPoint());
        return true;
    }
    // Bit 0 of Arg(1) goes to the service as given. With the wait bit set, Serial() is passed,
    // otherwise 0. A false return is reported with the unexpanded URL text.
    if (!StartHttpDownload(url, path, (Arg(1) & 1) != 0, target, wait ? Serial() : 0, post, body, convert)) {
        ShowErrorMessage(GetSystemMessage("前のインターネット接続が未終了です、以下のURLに接続できませんでした"), Text(0), "");
    }
    return true;
}
