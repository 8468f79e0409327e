#pragma once
// A frame-table runner for the picture commands: each row names a frame,
// an optional call made in that frame (as the interpreter makes it, before
// the frame's picture update), and the fields of one picture expected
// after that frame's `UpdatePictures`. Frames count from 0; the runner
// runs every frame up to the last row's.
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "picture/picture_list.h"

#include <gtest/gtest.h>

namespace frame_table {

// One value read of the picture; `present` reads 1 while the number has a
// record in the list, the others need the record.
struct Field {
    std::string name;
    std::function<double(const Game_ScreenPicture&)> read;
};

inline Field Present() { return {"present", nullptr}; }
inline Field Value(int32_t type)
{
    return {"PV " + std::to_string(type), [type](const Game_ScreenPicture& p) { return p.GetValue(type); }};
}
#define FRAME_TABLE_FIELD(member) \
    frame_table::Field { #member, [](const Game_ScreenPicture& p) { return static_cast<double>(p.member); } }

struct Row {
    int frame;
    std::function<void()> call;
    std::vector<std::pair<Field, double>> expect;
};

// The record numbered `id`, or null.
inline const Game_ScreenPicture* Find(int32_t id)
{
    for (const Game_ScreenPicture& p : Pictures.pictures)
        if (p.id == id) return &p;
    return nullptr;
}

// Runs the table on picture `id`; failures name the frame, the field and
// the table's `label`.
inline void Run(const std::string& label, int32_t id, const std::vector<Row>& rows)
{
    int lastFrame = 0;
    for (const Row& row : rows) lastFrame = std::max(lastFrame, row.frame);
    for (int frame = 0; frame <= lastFrame; ++frame) {
        for (const Row& row : rows)
            if (row.frame == frame && row.call) row.call();
        UpdatePictures();
        for (const Row& row : rows) {
            if (row.frame != frame) continue;
            for (const auto& [field, expected] : row.expect) {
                const Game_ScreenPicture* p = Find(id);
                std::ostringstream where;
                where << label << ": frame " << frame << ", " << field.name;
                if (!field.read) {
                    EXPECT_EQ(p ? 1.0 : 0.0, expected) << where.str();
                    continue;
                }
                if (!p) {
                    ADD_FAILURE() << where.str() << ": no picture " << id;
                    continue;
                }
                EXPECT_DOUBLE_EQ(field.read(*p), expected) << where.str();
            }
        }
    }
}

} // namespace frame_table
