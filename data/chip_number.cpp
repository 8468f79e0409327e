/*
 * Maps editor chip numbers onto tileset indices: 0-7 stay, -11 to -34 become 8 to 31, and 8 and up
 * shift by 24 to 32 and up.
 */
#include "data/chip_number.h"

#include "core/error_message.h"
#include "messages/system_message.h"

int32_t ConvertChipNumber(int32_t chip)
{
    if (chip >= 8) return static_cast<int32_t>(static_cast<uint32_t>(chip) + 24u);
    if (chip >= 0) return chip;
    if (chip >= -34 && chip <= -11) return -3 - chip;
    ShowErrorMessage(std::string(GetSystemMessage("チップ番号変換に失敗しました、開発者に連絡してください")),
                     FormatSystemMessage("変換しようとしたチップ番号 [%d]", chip), FormatProcessingPoint());
    return 0;
}
