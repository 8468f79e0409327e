/*
 * Turns file-layer paths into POSIX full paths and splits full paths below the game folder.
 * ConvertToFullPath refuses network and drive prefixes and over-long input. It pushes the base's
 * components and then the path's onto one stack, where ".." pops, and joins them with '/'.
 * ComponentsInGameFolder strips the game-folder prefix from such a result and splits the rest.
 */
#include "files/file_layer_path.h"

#include "files/path_utilities.h"

#include <cctype>

namespace {

// Cap in bytes on the path, the base and the result.
constexpr size_t PATH_WORK_BYTES = 3072;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace

std::string LayerGameFolder()
{
    std::string folder = GetExeFolderUtf8();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::optional<std::string> ConvertToFullPath(std::string_view path, std::string_view base)
{
    // A "//" or "\\" start, as in "\\server\share", is refused.
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return std::nullopt;
    size_t letters = 0;
    while (letters < path.size() && std::isalnum(static_cast<unsigned char>(path[letters]))) ++letters;
    // Any run of letters or digits followed by ':' is refused, as in "C:x" or "ab1:x".
    if (letters > 0 && letters < path.size() && path[letters] == ':') return std::nullopt;
    if (path.size() > PATH_WORK_BYTES) return std::nullopt;

    std::vector<std::string_view> components;
    std::string baseText;
    // Only a relative path takes the base; for an absolute path baseText stays empty and adds no
    // components.
    if (path.empty() || !IsSeparator(path[0])) {
        baseText = base.empty() ? LayerGameFolder() : std::string(base);
        if (baseText.empty() || baseText[0] != '/') return std::nullopt;
        if (baseText.size() > PATH_WORK_BYTES) return std::nullopt;
    }
    auto addComponents = [&components](std::string_view text) {
        size_t start = 0;
        // The "<=" lets the piece after the last separator be seen; for an empty text the one
        // empty piece is skipped.
        while (start <= text.size()) {
            size_t end = start;
            while (end < text.size() && !IsSeparator(text[end])) ++end;
            std::string_view component = text.substr(start, end - start);
            start = end + 1;
            if (component.empty() || component == ".") continue;
            if (component == "..") {
                // ".." can pop the base's components too and is dropped at the root: base "/g"
                // with "../../a" gives "/a".
                if (!components.empty()) components.pop_back();
                continue;
            }
            components.push_back(component);
        }
    };
    addComponents(baseText);
    addComponents(path);
    if (components.empty()) return std::string(1, '/');
    std::string result;
    for (std::string_view component : components) {
        result += '/';
        result += component;
    }
    if (result.size() > PATH_WORK_BYTES) return std::nullopt;
    return result;
}

std::optional<std::vector<std::string>> ComponentsInGameFolder(const std::string& full)
{
    const std::string game = LayerGameFolder();
    std::string_view rest;
    if (full == game) {
        rest = {};
    } else if (game == "/") {
        rest = std::string_view(full).substr(1);
    } else if (full.size() > game.size() && full.starts_with(game) && full[game.size()] == '/') {
        rest = std::string_view(full).substr(game.size() + 1);
    } else {
        return std::nullopt;
    }
    std::vector<std::string> components;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        // Empty pieces from repeated '/' are skipped.
        if (end > start) components.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return components;
}
