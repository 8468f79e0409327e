/*
 * Runs single-line text entry fields for the game. All fields sit in one process-wide
 * TextInputState: a handle table of fields, the active handle, the colours and the last
 * candidate-list position. SDL events reach the active field through HandleTextInputEvent. Keys go
 * to ApplyKey, committed text goes to Insert and editing events set the composition, and only a
 * field still in TYPING status accepts them. Creation gives a handle, activation routes input to
 * that field and starts SDL text input, and drawing renders content, selection, composition and
 * caret, then tells the IME where the caret is.
 */
#include "platform/text_input.h"

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/default_font.h"
#include "platform/graphics.h"
#include "platform/handle_table.h"
#include "platform/input_devices.h"
#include "platform/input_events.h"
#include "platform/system_services.h"
#include "platform/window.h"

#include <SDL.h>
#include <algorithm>

namespace platform {
namespace {

// Code-page argument for GetCharByteCount, so that character lengths are counted in UTF-8.
constexpr int UTF8 = 65001;
// The caret is shown for 500 ms and hidden for 500 ms.
constexpr int BLINK_MS = 500;

// Game key codes of the keys a field acts on.
constexpr int KEY_ESCAPE = 0x01;
constexpr int KEY_BACKSPACE = 0x0E;
constexpr int KEY_ENTER = 0x1C;
constexpr int KEY_V = 0x2F;
constexpr int KEY_KEYPAD_ENTER = 0x9C;
constexpr int KEY_HOME = 0xC7;
constexpr int KEY_LEFT = 0xCB;
constexpr int KEY_RIGHT = 0xCD;
constexpr int KEY_END = 0xCF;
constexpr int KEY_DELETE = 0xD3;

// at must be below text.size(); the result is the byte length of the character that starts there.
size_t CharLength(std::string_view text, size_t at)
{
    return static_cast<size_t>(GetCharByteCount(text.data() + at, text.size() - at, UTF8));
}

// The start of the character before `at`.
size_t PreviousCharStart(std::string_view text, size_t at)
{
    size_t start = 0;
    for (size_t i = 0; i < at; i += CharLength(text, i)) start = i;
    return start;
}

struct Field {
    size_t maxBytes = 0;
    bool cancelAllowed = false;
    int status = TEXT_INPUT_TYPING;
    std::string content;
    size_t caret = 0;   // byte offset, always at a character start
    size_t anchor = 0;  // the other end of the selection (== caret: none)
    std::string composition;
    int compositionStart = 0;   // characters
    int compositionLength = 0;  // characters
    // Reset on each edit or move so the blink cycle restarts and the caret shows at once.
    int blinkFrom = 0;          // tick of the last edit

    bool HasSelection() const { return anchor != caret; }
    size_t SelectionStart() const { return std::min(anchor, caret); }
    size_t SelectionEnd() const { return std::max(anchor, caret); }

    void Touch() { blinkFrom = GetMillisecondTick(); }

    // With select set, anchor stays put, so the selection grows or shrinks toward the new caret.
    void MoveCaret(size_t to, bool select)
    {
        caret = to;
        if (!select) anchor = to;
        Touch();
    }

    // With no selection this erases nothing and only collapses both ends to the caret.
    void DeleteSelection()
    {
        const size_t from = SelectionStart();
        content.erase(from, SelectionEnd() - from);
        caret = anchor = from;
    }

    // Inserts whole characters while they fit; the first that does not
    // ends the insertion, so the order of what was typed is kept.
    void Insert(std::string_view text)
    {
        if (HasSelection()) DeleteSelection();
        size_t taken = 0;
        while (taken < text.size()) {
            const size_t n = CharLength(text, taken);
            // The limit counts bytes of the whole content. Example: maxBytes 5, content "abc",
            // typing "dé": "d" makes 4 bytes, "é" would make 6, so only "d" is inserted.
            if (content.size() + taken + n > maxBytes) break;
            taken += n;
        }
        content.insert(caret, text.substr(0, taken));
        caret += taken;
        anchor = caret;
        Touch();
    }
};

struct TextInputState {
    HandleTable<Field> fields;
    // 0 is what deletion stores to mean that no field is active.
    int active = 0;
    bool imeEnabled = true;
    TextInputColours colours{};
    // The candidate list's last place, so the IME is told only of moves.
    int rectX = -1, rectY = -1, rectHeight = -1;
};

// Slots come in pairs: even index i×2 is slot i's colour and odd index i×2+1 its edge colour,
// which DrawTextInput reads back the same way. Edges default to 0.
TextInputColours DefaultColours()
{
    TextInputColours c{};
    c.fill(0);
    c[0] = 0xFFFFFF;   // text
    c[2] = 0xFFFFFF;   // caret
    c[4] = 0xFFFFFF;   // composition underline
    c[6] = 0xFFFFFF;   // composition text
    c[8] = 0x3050A0;   // clause being converted
    c[10] = 0x000000;  // selected text
    c[12] = 0xC0C0C0;  // selection background
    return c;
}

// Never destroyed: interpreters destroyed at exit still ask about fields.
TextInputState& State()
{
    static auto* s = [] {
        auto* state = new TextInputState;
        state->colours = DefaultColours();
        return state;
    }();
    return *s;
}

// A confirmed or cancelled field stays in the table but no longer receives keys or text.
Field* ActiveField()
{
    Field* f = State().fields.Get(State().active);
    return f && f->status == TEXT_INPUT_TYPING ? f : nullptr;
}

void StopSdlTextInput()
{
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
    // Forgetting the last rectangle makes the next draw send the candidate position again after
    // input restarts.
    State().rectX = State().rectY = State().rectHeight = -1;
}

// Clipboard text as one line: line breaks, NUL and the marker byte 0x01
// would break the entry's single line or its text codes.
std::string PastableText(std::string_view text)
{
    std::string out;
    for (char ch : text)
        if (ch != '\r' && ch != '\n' && ch != '\0' && ch != '\x01') out += ch;
    return out;
}

void ApplyKey(Field& f, int code, bool shift, bool ctrl)
{
    // While the IME composes, it owns the keys (Enter converts, not confirms).
    if (!f.composition.empty()) return;
    switch (code) {
    case KEY_ENTER:
    case KEY_KEYPAD_ENTER: f.status = TEXT_INPUT_CONFIRMED; break;
    case KEY_ESCAPE:
        if (f.cancelAllowed) f.status = TEXT_INPUT_CANCELLED;
        break;
    case KEY_LEFT:
        // With a selection and no Shift, Left or Right collapses it to its near end instead of
        // moving a character.
        if (f.HasSelection() && !shift) f.MoveCaret(f.SelectionStart(), false);
        else f.MoveCaret(PreviousCharStart(f.content, f.caret), shift);
        break;
    case KEY_RIGHT:
        if (f.HasSelection() && !shift) f.MoveCaret(f.SelectionEnd(), false);
        else f.MoveCaret(f.caret < f.content.size() ? f.caret + CharLength(f.content, f.caret) : f.caret, shift);
        break;
    case KEY_HOME: f.MoveCaret(0, shift); break;
    case KEY_END: f.MoveCaret(f.content.size(), shift); break;
    case KEY_BACKSPACE:
        // Without a selection, Backspace first selects the character before the caret; at the
        // start this selects nothing, so nothing is erased.
        if (!f.HasSelection()) f.anchor = PreviousCharStart(f.content, f.caret);
        f.DeleteSelection();
        f.Touch();
        break;
    case KEY_DELETE:
        if (!f.HasSelection() && f.caret < f.content.size()) f.anchor = f.caret + CharLength(f.content, f.caret);
        f.DeleteSelection();
        f.Touch();
        break;
    case KEY_V:
        // Paste goes through Insert, so it replaces a selection and is cut at maxBytes.
        if (ctrl) f.Insert(PastableText(GetClipboardText()));
        break;
    default: break;
    }
}

// Ignored with no active field or with the IME disabled; negative start or length from the event
// is clamped to 0.
void SetComposition(std::string_view text, int start, int length)
{
    Field* f = ActiveField();
    if (!f || !State().imeEnabled) return;
    f->composition = std::string(text);
    f->compositionStart = std::max(0, start);
    f->compositionLength = std::max(0, length);
    f->Touch();
}

// Width of the first `count` characters of a text in the default font.
int WidthOfChars(std::string_view text, int count)
{
    size_t at = 0;
    for (int i = 0; i < count && at < text.size(); ++i) at += CharLength(text, at);
    return GetDefaultFontTextWidth(text.substr(0, at));
}

// Stops at the end of the text when count exceeds its characters, so the result is never past
// text.size().
size_t CharsToBytes(std::string_view text, int count)
{
    size_t at = 0;
    for (int i = 0; i < count && at < text.size(); ++i) at += CharLength(text, at);
    return at;
}

void PlaceCandidateList(int x, int y, int height)
{
    TextInputState& s = State();
    // Skips the call when the caret has not moved, since this runs on every draw.
    if (x == s.rectX && y == s.rectY && height == s.rectHeight) return;
    s.rectX = x;
    s.rectY = y;
    s.rectHeight = height;
    int left = 0, top = 0, bottom = 0;
    MapScreenToWindow(x, y, &left, &top);
    MapScreenToWindow(x, y + height, &left, &bottom);
    // Both ends of the caret line are mapped into window coordinates; the rectangle is 1 pixel
    // wide and at least 1 high.
    SDL_Rect rect{left, top, 1, std::max(1, bottom - top)};
    SDL_SetTextInputRect(&rect);
}

} // namespace

// The four unnamed arguments are accepted and ignored. A limit below 1 gives -1; otherwise the
// table's handle is returned.
int CreateTextInput(int maxBytes, int cancelAllowed, int, int, int, int)
{
    if (maxBytes < 1) return -1;
    auto field = std::make_unique<Field>();
    field->maxBytes = static_cast<size_t>(maxBytes);
    field->cancelAllowed = cancelAllowed != 0;
    field->Touch();
    return State().fields.Add(std::move(field));
}

int ActivateTextInput(int handle)
{
    Field* f = State().fields.Get(handle);
    if (!f) return -1;
    State().active = handle;
    f->Touch();
    // Activating does not reset status, so a field already confirmed or cancelled stays out of
    // input.
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    return 0;
}

int SetTextInputContent(int handle, std::string_view utf8)
{
    Field* f = State().fields.Get(handle);
    if (!f) return -1;
    f->content.clear();
    f->caret = f->anchor = 0;
    f->composition.clear();
    // Refilling goes through Insert, so the maxBytes limit applies and the caret ends after the
    // new text.
    f->Insert(utf8);
    return 0;
}

int GetTextInputStatus(int handle)
{
    const Field* f = State().fields.Get(handle);
    return f ? f->status : -1;
}

std::string GetTextInputContent(int handle)
{
    const Field* f = State().fields.Get(handle);
    return f ? f->content : std::string();
}

int DeleteTextInput(int handle)
{
    TextInputState& s = State();
    if (!s.fields.Release(handle)) return -1;
    // SDL text input stops only when the deleted field was the active one.
    if (handle == s.active) {
        s.active = 0;
        StopSdlTextInput();
    }
    return 0;
}

void DeleteAllTextInputs()
{
    State().fields.ReleaseAll();
    State().active = 0;
    StopSdlTextInput();
}

int CountTextInputs() { return static_cast<int>(State().fields.Count()); }

int EnableImeInput(int on)
{
    State().imeEnabled = on != 0;
    if (!State().imeEnabled)
        if (Field* f = ActiveField()) f->composition.clear();
    return 0;
}

int SetTextInputColours(const TextInputColours& colours)
{
    TextInputColours& kept = State().colours;
    for (size_t i = 0; i < colours.size(); ++i)
        if (colours[i] >= 0) kept[i] = colours[i] & 0xFFFFFF;
    return 0;
}

TextInputColours GetTextInputColours() { return State().colours; }

int DrawTextInput(int x, int y, int handle, int cursorFlag)
{
    TextInputState& s = State();
    const Field* f = s.fields.Get(handle);
    if (!f) return -1;
    const TextInputColours& c = s.colours;
    auto colour = [&c](int slot) { return static_cast<unsigned int>(c[static_cast<size_t>(slot) * 2]); };
    auto edge = [&c](int slot) { return static_cast<unsigned int>(c[static_cast<size_t>(slot) * 2 + 1]); };
    const int fontHandle = GetDefaultFontHandle();
    const int height = std::max(1, GetDefaultFontSize());

    // Draws a run of text from pen x with a colour slot and optional
    // background slot; gives the pen's next x.
    auto run = [&](int penX, std::string_view text, int slot, int backgroundSlot) {
        if (text.empty()) return penX;
        const int width = GetDefaultFontTextWidth(text);
        if (backgroundSlot >= 0) DrawRectangle(penX, y, penX + width, y + height, colour(backgroundSlot), 1);
        DrawTextWithFont(penX, y, text, colour(slot), fontHandle, edge(slot));
        return penX + width;
    };

    const std::string_view content = f->content;
    const size_t selFrom = f->SelectionStart();
    const size_t selTo = f->SelectionEnd();
    // The content splits at the selection's ends, and the composition sits
    // at the caret, which is always one of them.
    int pen = x;
    auto contentRun = [&](size_t from, size_t to) {
        // Runs break at the selection ends, so a run is either wholly inside the selection or
        // wholly outside it.
        const bool selected = from >= selFrom && to <= selTo && selFrom != selTo;
        pen = run(pen, content.substr(from, to - from), selected ? 5 : 0, selected ? 6 : -1);
    };
    int caretX = x;
    bool placed = false;
    // The composition is drawn inline at the caret and pushes later content right. The caret then
    // sits after compositionStart characters of it, and the clause from there for
    // compositionLength characters gets the slot 4 background.
    auto placeCaret = [&] {
        if (placed) return;
        placed = true;
        caretX = pen;
        if (f->composition.empty()) return;
        const std::string_view comp = f->composition;
        const size_t clauseFrom = CharsToBytes(comp, f->compositionStart);
        const size_t clauseTo = clauseFrom + CharsToBytes(comp.substr(clauseFrom), f->compositionLength);
        const int compX = pen;
        pen = run(pen, comp.substr(0, clauseFrom), 3, -1);
        pen = run(pen, comp.substr(clauseFrom, clauseTo - clauseFrom), 3, 4);
        pen = run(pen, comp.substr(clauseTo), 3, -1);
        DrawRectangle(compX, y + height - 1, pen, y + height, colour(2), 1);
        caretX = compX + WidthOfChars(comp, f->compositionStart);
    };
    // Example: content "hello" selected from 1 to 3 with the caret at 3 gives cuts {0,1,3,5},
    // which draw "h", a selected "el", the caret, then "lo".
    const size_t cuts[] = {0, selFrom, selTo, content.size()};
    for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
        if (cuts[i] == f->caret) placeCaret();
        if (cuts[i + 1] > cuts[i]) contentRun(cuts[i], cuts[i + 1]);
    }
    // The loop never tests the last cut, so a caret at the end of the content is placed here;
    // placed stops a second placement when two cuts are equal.
    placeCaret();

    // The tick wraps: only the difference counts.
    const uint32_t since = static_cast<uint32_t>(GetMillisecondTick()) - static_cast<uint32_t>(f->blinkFrom);
    if (cursorFlag == 1 && f->status == TEXT_INPUT_TYPING && since % (2 * BLINK_MS) < BLINK_MS)
        DrawRectangle(caretX, y, caretX + 2, y + height, colour(1), 1);
    // Only the active, still typing field moves the IME window, and only while SDL text input
    // runs.
    if (handle == s.active && f->status == TEXT_INPUT_TYPING && SDL_IsTextInputActive())
        PlaceCandidateList(caretX, y, height);
    return 0;
}

namespace detail {

void DeliverTextInputKey(int keyCode, bool shift, bool ctrl)
{
    // Keys are dropped when no field is active and typing.
    if (Field* f = ActiveField()) ApplyKey(*f, keyCode, shift, ctrl);
}

void DeliverCommittedText(std::string_view text)
{
    if (Field* f = ActiveField()) {
        // Committed text ends the composition; Insert then replaces any selection.
        f->composition.clear();
        f->Insert(text);
    }
}

void DeliverComposition(std::string_view text, int start, int length) { SetComposition(text, start, length); }

void HandleTextInputEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_TEXTINPUT: DeliverCommittedText(e.text.text); break;
    case SDL_TEXTEDITING: SetComposition(e.edit.text, e.edit.start, e.edit.length); break;
    case SDL_TEXTEDITING_EXT:
        SetComposition(e.editExt.text ? e.editExt.text : "", e.editExt.start, e.editExt.length);
        // SDL allocates the text of this event type, and it must be freed once it has been copied.
        SDL_free(e.editExt.text);
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = e.key.keysym;
        const bool ctrl = (key.mod & KMOD_CTRL) != 0;
        // Paste follows the layout's V; the other keys go by position.
        int code = KeyCodeForScancode(key.scancode, false);
        // Ctrl+V follows the key that carries V in the user's layout: if the V position holds
        // another letter, code becomes 0, and if V sits elsewhere, code becomes KEY_V.
        if (code == KEY_V || key.sym == SDLK_v) code = key.sym == SDLK_v ? KEY_V : 0;
        DeliverTextInputKey(code, (key.mod & KMOD_SHIFT) != 0, ctrl);
        break;
    }
    default: break;
    }
}

} // namespace detail

} // namespace platform
