// zorvtool message: looks a system message up as the runtime would, or lists
// the whole catalogue, so texts can be checked without starting a game.
#include "messages/catalogue.h"
#include "messages/system_message.h"
#include "tools/zorvtool/command.h"

#include <cstdio>
#include <string>

namespace {

// Keys with line breaks can't be typed on a command line: "\n", "\r", "\\"
// and "\"" are read as escapes when the key as typed is not found.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[i + 1];
            if (c == 'n' || c == 'r' || c == '\\' || c == '"') {
                out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string Escape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

int RunMessage(const std::vector<std::string>& args)
{
    int language = 1;
    bool list = false;
    std::string key;
    bool haveKey = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--list") {
            list = true;
        } else if (args[i] == "--lang" && i + 1 < args.size()) {
            try {
                language = std::stoi(args[++i]);
            } catch (const std::exception&) {
                std::fprintf(stderr, "zorvtool message: --lang needs a number\n");
                return 2;
            }
        } else if (!haveKey) {
            key = args[i];
            haveKey = true;
        } else {
            std::fprintf(stderr, "usage: zorvtool message [--lang N] KEY | --list\n");
            return 2;
        }
    }
    if (list) {
        // One entry a line: the key, a tab and its English text, escaped.
        for (const auto& e : CatalogueEntries())
            std::printf("%s\t%s\n", Escape(e.key).c_str(), Escape(e.english).c_str());
        return 0;
    }
    if (!haveKey) {
        std::fprintf(stderr, "usage: zorvtool message [--lang N] KEY | --list\n");
        return 2;
    }
    if (!FindCatalogueEntry(key) && FindCatalogueEntry(Unescape(key))) key = Unescape(key);
    MessageLanguage = language;
    std::string text = SystemMessage(key);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    return FindCatalogueEntry(key) && (language == 0 || language == 1) ? 0 : 1;
}

zorvtool::CommandRegistrar registrar{"message", "message [--lang N] KEY | message --list",
                                     RunMessage};

} // namespace
