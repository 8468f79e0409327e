#pragma once
// Writers of the script records as the data files store them: move route,
// event command, event page and common-event record.
#include <cstdint>

#include "data/common_event.h"
#include "data/event_command.h"
#include "data/event_page.h"
#include "data/move_route.h"
#include "tools/gamekit/byte_writer.h"

namespace gamekit {

void WriteMoveRoute(ByteWriter& out, const MoveRoute& route);
// The route flag is 1 when the command carries a route.
void WriteEventCommand(ByteWriter& out, const EventCommand& command);
// CommandCount is the number of commands given.
void WriteEventPage(ByteWriter& out, const EventPage& page);
// `lastSection` (0x8E-0x92) is the section byte that ends the record: 0x8E
// stores the fields up to the note only, 0x92 every section.
void WriteCommonEventRecord(ByteWriter& out, const CommonEventData& event, uint8_t lastSection = 0x92);

} // namespace gamekit
