#pragma once
// The system message catalogue: every text the player or author sees is
// looked up by its Japanese key and comes back in the current language.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/copyable_atomic.h"

// 0 Japanese, 1 English; anything else finds nothing. Written by the main
// thread; every lookup reads it afresh.
extern CopyableAtomic<int>& MessageLanguage;

// The text of key in the current language, or "<ERROR STRING>". A found
// text is a copy in this thread's ring of 30 slots: it stays unchanged until
// 30 further found lookups on the same thread; copy it to keep it longer.
// A miss doesn't move the ring.
const char* GetSystemMessage(std::string_view key);
const char* GetSystemMessage(std::u16string_view key);

// The same lookup returning wide text. The result points into constant data
// and stays valid for the whole run, whatever the language does afterwards.
const char16_t* GetSystemMessageW(std::string_view key);
const char16_t* GetSystemMessageW(std::u16string_view key);

// The text of key as an owned copy; doesn't touch the ring.
std::string SystemMessage(std::string_view key);

// Marks a catalogue key passed through a table rather than straight to a
// lookup, so the key check can find it.
#define MSGKEY(text) text

// One argument of FormatText; the formatter checks each conversion's kind
// against it at run time and prints "?" on a mismatch.
struct FormatArg {
    enum class Kind { Int, Int64, String, Double };
    Kind kind;
    int64_t i = 0;
    double d = 0.0;
    std::string_view s;

    FormatArg(int v) : kind(Kind::Int), i(v) {}
    FormatArg(unsigned v) : kind(Kind::Int), i(static_cast<int32_t>(v)) {}
    FormatArg(long v) : kind(Kind::Int64), i(v) {}
    FormatArg(long long v) : kind(Kind::Int64), i(v) {}
    FormatArg(unsigned long v) : kind(Kind::Int64), i(static_cast<int64_t>(v)) {}
    FormatArg(unsigned long long v) : kind(Kind::Int64), i(static_cast<int64_t>(v)) {}
    FormatArg(double v) : kind(Kind::Double), d(v) {}
    FormatArg(const char* v) : kind(Kind::String), s(v ? v : "") {}
    FormatArg(const std::string& v) : kind(Kind::String), s(v) {}
    FormatArg(std::string_view v) : kind(Kind::String), s(v) {}
};

// Our own printf-style formatter for the catalogue's conversions only:
// %d and %i with flags, width and precision; %lld and %I64d (64-bit);
// %s; %f with flags, width and precision; %%. An argument of the wrong kind,
// or a missing one, prints "?"; arguments left over are not shown; any other
// '%' is copied as it stands. Catalogue texts never reach the printf family.
std::string FormatTextArgs(std::string_view fmt, std::span<const FormatArg> args);

template <class... Args>
std::string FormatText(std::string_view fmt, const Args&... args)
{
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatTextArgs(fmt, std::span<const FormatArg>(list, sizeof...(Args)));
}

template <class... Args>
std::string FormatSystemMessage(std::string_view key, const Args&... args)
{
    return FormatText(GetSystemMessage(key), args...);
}
