// Placeholder until the on-screen error display lands: reports go to the
// platform log only.
#include "core/error_message.h"

#include "platform/log.h"

void ShowErrorMessage(std::string_view line1, std::string_view line2, std::string_view line3)
{
    std::string text(line1);
    text += '|';
    text.append(line2);
    text += '|';
    text.append(line3);
    platform::LogLine(text);
}

