#pragma once
// The replay record's block in a save file.
class ReplayRecord;
class SaveBuffer;

// Reads the replay block of a save into the record. A block that ends
// early sets the buffer's overrun flag and fails; the entries read so far
// stay.
bool ReadReplayBlock(SaveBuffer& buffer, ReplayRecord& record);
