// Commands 210 and 300: another event's commands as a subroutine, run by a
// child interpreter that the caller keeps and waits for. 300 names a common
// event by its name, or a ".common" file whose events it imports first.
#include "core/error_message.h"
#include "core/startup.h"
#include "data/common_event.h"
#include "data/reference_numbers.h"
#include "data/variable_store.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/operands.h"
#include "interpreter/precompile.h"
#include "map/game_map.h"
#include "messages/system_message.h"
#include "text/text_codes.h"

namespace {

constexpr int32_t FIRST_COMMON_CALL = 500000;
constexpr int32_t FIRST_RELATIVE_COMMON_CALL = 600000;
constexpr int32_t FIRST_STRING_SELF = 5;
constexpr int32_t RETURN_WANTED = 1 << 24;
constexpr int32_t NAME_HAS_VALUE_CODES = 1 << 8;

int32_t CommonSelf(int32_t c, int32_t k) { return static_cast<int32_t>(COMMON_SELF_FIRST + int64_t{c} * 100 + k); }

// The caller chain above and including `in`.
int ChainLength(const Game_Interpreter& in)
{
    int length = 0;
    for (const Game_Interpreter* p = &in; p; p = p->parent) ++length;
    return length;
}

} // namespace

bool Game_Interpreter::CommandCallEvent()
{
    const int32_t v = ReadOperand(Arg(1));
    const std::string depthError =
        GetSystemMessage("【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。");
    // Every call costs a level of native recursion in the run, whatever
    // its kind, so the chain has a hard end.
    if (ChainLength(*this) >= MAX_CALL_CHAIN) {
        ShowErrorMessage(depthError, FormatProcessingPoint(), "");
        return true;
    }
    if (v >= FIRST_COMMON_CALL) return CallCommonEvent(v, Arg(2));
    return CallMapEvent(v);
}

bool Game_Interpreter::CallCommonEvent(int32_t v, int32_t flags)
{
    const int64_t count = static_cast<int64_t>(CommonEventList.size());
    int64_t number = int64_t{v} - FIRST_COMMON_CALL;
    if (v >= FIRST_RELATIVE_COMMON_CALL)
        number = std::clamp<int64_t>(int64_t{commonEventId} + (v - FIRST_RELATIVE_COMMON_CALL), 0, count - 1);
    if (number < 0 || number >= count) {
        if (TestPlay) {
            ShowErrorMessage(GetSystemMessage("【テストプレイ専用エラー】"),
                             FormatSystemMessage("存在しないコモンEv%dを呼び出そうとしました", v % FIRST_COMMON_CALL),
                             "");
        }
        return true;
    }
    const auto c = static_cast<int32_t>(number);
    if (callDepth > MAX_CALL_DEPTH) {
        ShowErrorMessage(
            GetSystemMessage("【エラー】コモンイベント呼び出しが500階層を超えたため、以下のイベントは呼び出されませんでした。"),
            FormatSystemMessage("コモンイベント %d [%s]", c, CommonEventList[static_cast<size_t>(c)].Name),
            FormatProcessingPoint());
        return true;
    }

    return StartCommonEventCall(c, flags, 0);
}

// The callee's arguments, its child interpreter and the return request:
// what a call by number and a call by name share. Text arguments given as
// texts are the command's texts from `firstText` on.
bool Game_Interpreter::StartCommonEventCall(int32_t c, int32_t flags, size_t firstText)
{
    const int ni = flags & 15;
    const int ns = (flags >> 4) & 15;
    for (int i = 0; i < ni; ++i) Variables.SetVariable(CommonSelf(c, i), ReadOperand(Arg(3 + static_cast<size_t>(i))));
    for (int j = 0; j < ns; ++j) {
        const size_t slot = 3 + static_cast<size_t>(ni + j);
        std::string text = (flags >> (12 + j)) & 1
                               ? ExpandTextCodes(Text(firstText + static_cast<size_t>(j)), mapEventId, commonEventId, mapId)
                               : ReadStringOperand(Arg(slot));
        Variables.SetStringVariable(CommonSelf(c, FIRST_STRING_SELF + j), nullptr, std::move(text));
    }
    // The arguments may have called out (a report, a store growing);
    // the callee's record is looked up again below, never kept.

    children.resize(1);
    Game_Interpreter& child = children.front();
    child.Clear();
    child.mapId = GameMap.mapId;
    child.commonEventId = c;
    child.mapEventId = mapEventId;
    child.commands = CommandListRef(CommandSource::CommonEvent, c);
    child.pc = 0;
    child.ZeroBranchState();
    child.callDepth = callDepth + 1;
    child.isMain = isMain;
    child.parent = this;

    returnTarget = 0;
    returnSource = 0;
    const int32_t returnSelf = CommonEventList[static_cast<size_t>(c)].ReturnVariable;
    if ((flags & RETURN_WANTED) && returnSelf != -1) {
        const int32_t r = Arg(3 + static_cast<size_t>(ni + ns));
        if (r >= RUNNING_MAP_SELF_FIRST && r <= RUNNING_MAP_SELF_LAST && mapEventId == -1) {
            ShowErrorMessage(
                FormatSystemMessage("マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d", r),
                FormatProcessingPoint(), "");
            return true;
        }
        returnSource = CommonSelf(c, returnSelf);
        returnTarget = AbsoluteIntReference(r, mapEventId, commonEventId);
    }
    return true;
}

bool Game_Interpreter::CommandCallCommonEventByName()
{
    const int32_t flags = Arg(2);
    std::string name = Text(0);
    if (flags & NAME_HAS_VALUE_CODES) name = ExpandTextCodes(std::move(name), mapEventId, commonEventId, mapId, true);

    int32_t c = -1;
    if (name.find(".common") == std::string::npos) {
        const auto found = CommonEventNameIndex.find(name);
        if (found == CommonEventNameIndex.end()) return true;
        c = found->second;
    } else {
        // Kept before the file test: a parallel event cannot call even a
        // file that is imported already.
        if (!isMain) {
            ShowErrorMessage(GetSystemMessage("【エラー】並列イベント中では.commonファイルの読み込みはできません。"),
                             FormatProcessingPoint(), "");
            return true;
        }
        if (TestPlay) {
            ShowErrorMessage(
                GetSystemMessage("【テストプレイ専用メッセージ】.commonファイル読み込み機能は2.00でサポート対象外になりました。"),
                GetSystemMessage("正常動作は保証できませんのでご了承ください"), FormatProcessingPoint());
        }
        const auto imported = ImportedCommonFiles.find(name);
        if (imported != ImportedCommonFiles.end()) {
            c = imported->second;
        } else {
            const auto first = static_cast<int32_t>(CommonEventList.size());
            // The list may grow under running interpreters: they name their
            // lists by number, so none is left reading a moved one.
            const int32_t added = ImportCommonEventFile(name, first);
            if (added < 0) return true;
            Variables.GrowCommonEventRows(CommonEventList.size());
            ImportedCommonFiles[name] = first;
            for (int32_t i = first; i < first + added && static_cast<size_t>(i) < CommonEventList.size(); ++i)
                CommonEventNameIndex[CommonEventList[static_cast<size_t>(i)].Name] = i;
            c = first;
            PrecompileCommonEvents(Variables);
        }
    }
    // A file of no events, or one whose events a reload has dropped.
    if (c < 0 || static_cast<size_t>(c) >= CommonEventList.size()) return true;
    if (callDepth > MAX_CALL_DEPTH || ChainLength(*this) >= MAX_CALL_CHAIN) {
        ShowErrorMessage(GetSystemMessage("コモン挿入：500階層以上呼び出そうとしています！処理を見直してください。"),
                         FormatProcessingPoint(), "");
        return true;
    }
    // The name is text 0: the text arguments follow it.
    return StartCommonEventCall(c, flags, 1);
}

bool Game_Interpreter::CallMapEvent(int32_t v)
{
    const int32_t asked = v;
    if (v == -1) v = mapEventId;
    const int32_t page = ReadOperand(Arg(2));
    const MapEvent* record = GameMap.FindEventRecord(v);
    if (!record || page >= static_cast<int32_t>(record->Pages.size())) {
        if (TestPlay) {
            ShowErrorMessage(GetSystemMessage("【テストプレイ専用エラー】"),
                             FormatSystemMessage("存在しないマップEv%d,ページ%dを呼び出そうとしました", asked,
                                                 static_cast<int32_t>(static_cast<int64_t>(page) + 1)),
                             "");
        }
        return true;
    }
    std::vector<EventCommand> list;
    if (page >= 0) {
        list = record->Pages[static_cast<size_t>(page)].Commands;
    } else if (Game_Event* event = GameMap.FindEvent(v)) {
        list = event->commands;
    }
    // An event with no active page runs a child that ends at once.
    if (list.empty()) list.emplace_back().Numbers = {-1};

    children.resize(1);
    Game_Interpreter& child = children.front();
    child.ownCommands = std::move(list);
    child.Clear();
    child.mapId = GameMap.mapId;
    child.mapEventId = v;
    child.commonEventId = -1;
    child.commands = CommandSource::Own;
    child.pc = 0;
    child.ZeroBranchState();
    child.parent = this;
    return true;
}
