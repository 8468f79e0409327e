#pragma once
// A damaged file can ask for the same message box once per record: a file
// of 2,000 broken records would otherwise hold the player at 2,000 boxes.
// While a LoadMessageBoxes lives, each text is shown in a box once; its
// repeats go to the log only, and when the load ends one closing box says
// how many there were.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "platform/dialog.h"

class LoadMessageBoxes {
public:
    LoadMessageBoxes();
    ~LoadMessageBoxes();
    LoadMessageBoxes(const LoadMessageBoxes&) = delete;
    LoadMessageBoxes& operator=(const LoadMessageBoxes&) = delete;

private:
    friend platform::MessageBoxAnswer ShowLoadMessageBox(std::string_view, std::string_view,
                                                         platform::MessageBoxButtons);
    LoadMessageBoxes* outer_;
    std::set<std::string, std::less<>> shown_;
    std::string caption_;
    size_t heldBack_ = 0;
};

// A message box, unless the load in progress has shown the same text
// already: then the text is logged and the default answer (Ok) returned.
platform::MessageBoxAnswer ShowLoadMessageBox(std::string_view text, std::string_view caption,
                                              platform::MessageBoxButtons buttons = platform::MessageBoxButtons::Ok);
