#include "interpreter/text_entry.h"

// No entry widget exists yet: an entry reads as cancelled, so only the
// preset text is ever stored.
int TextEntryService::GetStatus(int32_t) { return TEXT_ENTRY_CANCELLED; }
std::string TextEntryService::GetContent(int32_t) { return {}; }
void TextEntryService::Delete(int32_t) {}
bool TextEntryService::IsOpen(int32_t) { return false; }

namespace {
TextEntryService defaultService;
TextEntryService* current = &defaultService;
} // namespace

TextEntryService& GetTextEntryService() { return *current; }
void SetTextEntryService(TextEntryService* service) { current = service ? service : &defaultService; }
