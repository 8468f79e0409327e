/*
 * Writes the kept text files with CR LF line ends, replacing the old file through the platform
 * layer, and shows a message box on any failure.
 */
#include "files/text_file.h"

#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "platform/dialog.h"
#include "platform/file_replace.h"

std::string ToCrLf(std::string_view text)
{
    std::string out;
    // The reserve allows one extra byte per 16 characters for the inserted CRs.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool WriteTextFile(const char* text, const char* fileName)
{
    std::string name = fileName ? fileName : "";
    // A name starting with '/' is used as it is; any other name is appended to the game folder
    // without NormalizePath. An empty name never writes and goes straight to the error.
    std::string path = !name.empty() && name.front() == '/' ? name : GetExeFolderUtf8() + name;
    if (!name.empty() && platform::ReplaceFileContents(path, ToCrLf(text ? text : ""))) return true;
    // The message shows the name as the caller gave it, not the full path.
    std::string message = FormatText(
        GetSystemMessage("%sに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"), name);
    std::string caption = GetSystemMessage("書き込みエラー");
    platform::ShowMessageBox(message, caption);
    return false;
}
