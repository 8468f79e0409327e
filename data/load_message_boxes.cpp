/*
 * Keeps a per-thread chain of LoadMessageBoxes scopes: construction pushes one and destruction
 * pops it. If repeats were held back, destruction also shows one box with their count under the
 * caption of the first repeat. ShowLoadMessageBox uses only the innermost scope.
 */
#include "data/load_message_boxes.h"

#include "messages/system_message.h"
#include "platform/log.h"

namespace {
// Loads run on whichever thread reads the file; each keeps its own count.
thread_local LoadMessageBoxes* activeLoad = nullptr;
} // namespace

LoadMessageBoxes::LoadMessageBoxes() : outer_(activeLoad) { activeLoad = this; }

LoadMessageBoxes::~LoadMessageBoxes()
{
    activeLoad = outer_;
    // A scope that held nothing back closes silently.
    if (heldBack_ == 0) return;
    platform::ShowMessageBox(
        FormatSystemMessage("同じ内容のメッセージがあと %d 件ありました。\r\n2件目以降はログにのみ記録しています。",
                            static_cast<int>(heldBack_)),
        caption_);
}

platform::MessageBoxAnswer ShowLoadMessageBox(std::string_view text, std::string_view caption,
                                              platform::MessageBoxButtons buttons)
{
    LoadMessageBoxes* load = activeLoad;
    // Outside any scope every call shows a box; inside one, only the first sighting of a text
    // inserts into the set and is shown.
    if (!load || load->shown_.insert(std::string(text)).second) return platform::ShowMessageBox(text, caption, buttons);
    // The caption is taken from the first repeat only.
    if (load->heldBack_++ == 0) load->caption_ = caption;
    platform::LogLine(text);
    return platform::MessageBoxAnswer::Ok;
}
