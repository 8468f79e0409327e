#include "files/text_file.h"

#include "files/file_seam.h"
#include "files/path_utilities.h"
#include "messages/system_message.h"
#include "platform/dialog.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::string ToCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {

bool WriteReplacing(const std::string& path, const std::string& bytes)
{
    files::FileSeam& seam = files::ActiveFileSeam();
    const std::string temporary = path + ".tmp";
    int fd = seam.Open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool written = files::WriteAll(fd, bytes.data(), bytes.size()) && seam.Sync(fd) == 0;
    bool closed = seam.Close(fd) == 0;
    if (written && closed && seam.Rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace

bool WriteTextFile(const char* text, const char* fileName)
{
    std::string name = fileName ? fileName : "";
    std::string path = !name.empty() && name.front() == '/' ? name : GetExeFolderUtf8() + name;
    if (!name.empty() && WriteReplacing(path, ToCrLf(text ? text : ""))) return true;
    std::string message = FormatText(
        GetSystemMessage("%sに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"), name);
    std::string caption = GetSystemMessage("書き込みエラー");
    platform::ShowMessageBox(message, caption);
    return false;
}
