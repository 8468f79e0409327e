#pragma once
// The platform's one-line text entry as the interpreter uses it: the
// string-input command opens an entry, the run polls it each frame and
// takes its text. Tests install a fake.
#include <cstdint>
#include <string>

class TextEntryService {
public:
    virtual ~TextEntryService() = default;
    // Opens the one entry of the program with the player's focus: at most
    // `maxBytes` bytes of UTF-8 (never a character cut in two), Escape
    // cancels when `cancelAllowed`, and `startText` is typed already. A
    // handle above 0, or -1 when no entry can be made.
    virtual int32_t Open(int32_t maxBytes, bool cancelAllowed, const std::string& startText);
    // 0 still typing, 1 confirmed, 2 cancelled.
    virtual int GetStatus(int32_t handle);
    virtual std::string GetContent(int32_t handle);
    virtual void Delete(int32_t handle);
    // False once the platform has gone (at exit): then nothing is written.
    virtual bool IsOpen(int32_t handle);
};

inline constexpr int TEXT_ENTRY_TYPING = 0;
inline constexpr int TEXT_ENTRY_CANCELLED = 2;

TextEntryService& GetTextEntryService();
void SetTextEntryService(TextEntryService* service);  // null restores the default
