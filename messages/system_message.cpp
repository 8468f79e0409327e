// Placeholder until the generated catalogue lands: every lookup returns its
// key, and the formatter handles only %d, %s and %%.
#include "messages/system_message.h"

#include <string>

std::atomic<int> MessageLanguage{1};

namespace {
thread_local std::string lastResult;
thread_local std::u16string lastWide;
} // namespace

const char* GetSystemMessage(std::string_view key)
{
    lastResult.assign(key);
    return lastResult.c_str();
}

const char16_t* GetSystemMessageW(std::string_view key)
{
    lastWide.clear();
    for (unsigned char c : key) lastWide.push_back(c);
    return lastWide.c_str();
}

const char16_t* GetSystemMessageW(std::u16string_view key)
{
    lastWide.assign(key);
    return lastWide.c_str();
}

std::string SystemMessage(std::string_view key) { return std::string(key); }

std::string FormatTextArgs(std::string_view fmt, std::span<const FormatArg> args)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size()) {
            char c = fmt[i + 1];
            if (c == '%') { out += '%'; ++i; continue; }
            if ((c == 'd' || c == 's') && next < args.size()) {
                const auto& a = args[next++];
                if (a.kind == FormatArg::Kind::String) out.append(a.s);
                else out += std::to_string(a.i);
                ++i;
                continue;
            }
        }
        out += fmt[i];
    }
    return out;
}
