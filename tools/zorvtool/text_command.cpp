// zorvtool text: the runtime's text conversions over stdin and stdout, for
// checking game text by hand.
#include "files/base64_url.h"
#include "files/encoding.h"
#include "text/text_codes.h"
#include "tools/zorvtool/command.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace {

std::string ReadAllInput()
{
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

void WriteOutput(const std::string& bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

// "utf8" or a decimal code page number.
std::optional<int> ParseEncoding(const std::string& name)
{
    if (name == "utf8" || name == "utf-8" || name == "UTF-8") return UTF8_CODE_PAGE;
    if (name.empty() || name.size() > 6 || name.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(name);
}

int RunText(const std::vector<std::string>& args)
{
    const char* usage = "usage: zorvtool text conv FROM TO | text url | text base64 | text upgrade | text unmark | "
                        "text restore   (FROM, TO: utf8 or a code page)\n";
    if (args.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::ios::sync_with_stdio(false);
    if (args[0] == "conv" && args.size() == 3) {
        auto from = ParseEncoding(args[1]);
        auto to = ParseEncoding(args[2]);
        if (!from || !to) {
            std::fputs(usage, stderr);
            return 2;
        }
        std::string utf8 = DecodeCodePage(ReadAllInput(), *from);
        WriteOutput(*to == UTF8_CODE_PAGE ? utf8 : EncodeCodePage(utf8, *to));
        return 0;
    }
    // The marker conversions: old save markers upgraded, markers back to
    // escape text, backslash markers to backslashes.
    if (args.size() == 1 && (args[0] == "upgrade" || args[0] == "unmark" || args[0] == "restore")) {
        std::string input = ReadAllInput();
        if (args[0] == "upgrade") WriteOutput(UpgradeTextMarkers(std::move(input)));
        else if (args[0] == "unmark") WriteOutput(MarkersToEscapeText(std::move(input)));
        else WriteOutput(RestoreBackslashes(std::move(input)));
        return 0;
    }
    if (args[0] == "url" && args.size() == 1) {
        WriteOutput(EncodeUrl(ReadAllInput()));
        return 0;
    }
    if (args[0] == "base64" && args.size() == 1) {
        std::string input = ReadAllInput();
        if (input.size() > 0x7FFFFFFF / 2) {
            std::fputs("zorvtool text base64: input too large\n", stderr);
            return 1;
        }
        WriteOutput(EncodeBase64(input.data(), static_cast<int32_t>(input.size())));
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}

zorvtool::CommandRegistrar registrar{"text", "text conv FROM TO | text url | text base64 | text upgrade|unmark|restore",
                                       RunText};

} // namespace
