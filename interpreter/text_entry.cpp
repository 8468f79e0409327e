#include "interpreter/text_entry.h"

// No entry widget exists yet: an entry reads as cancelled, so only the
// preset text is ever stored.
int32_t TextEntryService::Open(int32_t, bool, const std::string&) { return 1; }
int TextEntryService::GetStatus(int32_t) { return TEXT_ENTRY_CANCELLED; }
std::string TextEntryService::GetContent(int32_t) { return {}; }
void TextEntryService::Delete(int32_t) {}
bool TextEntryService::IsOpen(int32_t) { return false; }

namespace {
// Never destroyed: interpreters destroyed at exit still ask it.
TextEntryService& DefaultService()
{
    static auto* service = new TextEntryService;
    return *service;
}
TextEntryService* current = nullptr;
} // namespace

TextEntryService& GetTextEntryService() { return current ? *current : DefaultService(); }
void SetTextEntryService(TextEntryService* service) { current = service; }
