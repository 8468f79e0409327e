#pragma once
#include <string_view>

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel };
enum class MessageBoxAnswer { Ok, Cancel };

// A modal message box with a caption. Headless (or with no display) the
// text goes to stderr and the log, and the default answer returns at once.
MessageBoxAnswer ShowMessageBox(std::string_view text, std::string_view caption,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxAnswer defaultAnswer = MessageBoxAnswer::Ok);

} // namespace platform
