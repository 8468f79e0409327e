/*
 * Checks the byte-level readers for event commands, move routes, move-route steps and event pages,
 * against hand-built bytes and against gamekit's writers, so reading and writing are held to one
 * layout. Over wraps bytes in a DataReadBuffer with Utf8 set, and most tests finish by requiring
 * the read position to equal the size. Limits are exercised too: signed counts, the 65,536-step
 * ceiling, clamped arguments and text in saves, truncated save images, and pages without a closing
 * command. Damage shows as a false return, as Overrun, or as a DataFileDamaged exception.
 */
#include "data/data_read_buffer.h"
#include "data/event_command.h"
#include "data/event_page.h"
#include "data/move_route.h"
#include "data/save_buffer.h"
#include "tools/gamekit/data_records.h"

#include <gtest/gtest.h>

namespace {

// Keeps only each int's low byte, so the tables can write 0xFF or 0x80 as plain ints.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int v : list) out.push_back(static_cast<uint8_t>(v));
    return out;
}

DataReadBuffer Over(std::vector<uint8_t> bytes)
{
    DataReadBuffer in;
    in.LoadBytes(std::move(bytes));
    in.Utf8 = 1;
    return in;
}

MoveRoute SampleRoute()
{
    MoveRoute r;
    r.AnimationSpeed = 3;
    r.Speed = 4;
    r.Frequency = 5;
    r.MoveType = 1;
    r.Flags = 0x23;
    r.Options = 1;
    MoveCommand step;
    step.Code = 7;
    step.Arguments = {9};
    r.Commands = {step};
    return r;
}

// Six header bytes (animation speed, speed, frequency, move type, flags, options), then a
// four-byte step count of 1, then one step: code 7, one argument, the four-byte 9, and a text
// length of 0.
const std::vector<uint8_t> SAMPLE_ROUTE_BYTES = Bytes({3, 4, 5, 1, 0x23, 1, 1, 0, 0, 0, 7, 1, 9, 0, 0, 0, 0});

} // namespace

TEST(EventRecords, CommandMatchesItsStoredBytes)
{
    // A count byte of numbers (2), the four-byte 101 and 5, indent 0, a count byte of texts (1),
    // the text as a four-byte length 2 followed by "a" and its zero, and a route flag byte of 0.
    const auto stored = Bytes({0x02, 0x65, 0, 0, 0, 0x05, 0, 0, 0, 0x00, 0x01, 0x02, 0, 0, 0, 0x61, 0, 0x00});
    auto in = Over(stored);
    EventCommand c;
    c.Read(in);
    EXPECT_EQ(c.Numbers, (std::vector<int32_t>{101, 5}));
    EXPECT_EQ(c.Indent, 0);
    EXPECT_EQ(c.Strings, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(c.Routes.empty());
    EXPECT_EQ(in.Position, in.Size());

    gamekit::ByteWriter out;
    gamekit::WriteEventCommand(out, c);
    EXPECT_EQ(out.bytes, stored);
}

TEST(EventRecords, RouteMatchesItsStoredBytes)
{
    auto in = Over(SAMPLE_ROUTE_BYTES);
    MoveRoute r;
    ASSERT_TRUE(r.Read(in));
    EXPECT_EQ(in.Position, in.Size());
    auto expected = SampleRoute();
    EXPECT_EQ(r.AnimationSpeed, 3);
    EXPECT_EQ(r.Speed, 4);
    EXPECT_EQ(r.Frequency, 5);
    EXPECT_EQ(r.MoveType, 1);
    EXPECT_EQ(r.Flags, 0x23);
    EXPECT_EQ(r.Options, MOVE_ROUTE_REPEAT);
    ASSERT_EQ(r.Commands.size(), 1u);
    EXPECT_EQ(r.Commands[0].Code, 7);
    EXPECT_EQ(r.Commands[0].Arguments, (std::vector<int32_t>{9}));

    gamekit::ByteWriter out;
    gamekit::WriteMoveRoute(out, expected);
    EXPECT_EQ(out.bytes, SAMPLE_ROUTE_BYTES);
}

TEST(EventRecords, CommandCountsAndRouteFlag)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> numbers;
        size_t routes;
    };
    // No numbers, indent 0, no texts, route flag 2, and then the sample route; withRoute1 differs
    // only in the flag byte.
    std::vector<uint8_t> withRoute2 = Bytes({0, 0, 0, 2});
    withRoute2.insert(withRoute2.end(), SAMPLE_ROUTE_BYTES.begin(), SAMPLE_ROUTE_BYTES.end());
    std::vector<uint8_t> withRoute1 = withRoute2;
    withRoute1[3] = 1;
    // Count and flag bytes are signed, so 0xFF and 0x80 read as negative and read nothing. A
    // negative number count leaves Numbers as {0}, and every case still ends at its last byte.
    const Case cases[] = {
        {"n = 0 keeps an empty Numbers", Bytes({0, 0, 0, 0}), {}, 0},
        {"negative n reads nothing", Bytes({0xFF, 0, 0, 0}), {0}, 0},
        {"negative m reads nothing", Bytes({1, 7, 0, 0, 0, 0, 0x80, 0}), {7}, 0},
        {"route flag 0", Bytes({0, 0, 0, 0}), {}, 0},
        {"route flag 1", withRoute1, {}, 1},
        {"route flag 2", withRoute2, {}, 1},
        {"negative route flag", Bytes({0, 0, 0, 0xFF}), {}, 0},
    };
    for (const auto& c : cases) {
        auto in = Over(c.bytes);
        EventCommand command;
        command.Read(in);
        EXPECT_EQ(command.Numbers, c.numbers) << c.name;
        EXPECT_EQ(command.Routes.size(), c.routes) << c.name;
        EXPECT_EQ(in.Position, in.Size()) << c.name;
    }
}

TEST(EventRecords, RouteStepLimitAndStepText)
{
    // Writes the given four-byte count but at most 70,000 three-byte steps (code 1, no arguments,
    // empty text), so huge and negative counts cost little to build.
    auto routeWith = [](int64_t steps) {
        gamekit::ByteWriter out;
        out.U8(3).U8(3).U8(3).U8(0).U8(3).U8(2).I32(steps);
        for (int64_t i = 0; i < steps && i < 70000; ++i) out.U8(1).U8(0).U8(0);
        return out.bytes;
    };
    // A route of 65,536 steps is accepted; one more step is refused and leaves Commands empty.
    auto in = Over(routeWith(65536));
    MoveRoute r;
    EXPECT_TRUE(r.Read(in));
    EXPECT_EQ(r.Commands.size(), 65536u);

    auto tooMany = Over(routeWith(65537));
    MoveRoute refused;
    EXPECT_FALSE(refused.Read(tooMany));
    EXPECT_TRUE(refused.Commands.empty());
    // Inside a command the refused route is a damaged file: reading on
    // would take its steps for the next fields.
    auto command = Over([&] {
        auto b = Bytes({0, 0, 0, 1});
        auto route = routeWith(65537);
        b.insert(b.end(), route.begin(), route.end());
        return b;
    }());
    EventCommand c;
    EXPECT_THROW(c.Read(command), DataFileDamaged);

    // Five text bytes "ab\0cd": the text is "ab" and all five are consumed.
    auto step = Over(Bytes({4, 0, 5, 'a', 'b', 0, 'c', 'd', 0xEE}));
    MoveCommand m;
    m.Read(step);
    EXPECT_EQ(m.Text, "ab");
    EXPECT_EQ(step.Position, 8);

    // A count of 0x7FFFFFFF is refused with a false return, while a count of -1 throws
    // DataFileDamaged.
    auto counted = Over(routeWith(0x7FFFFFFF));
    EXPECT_FALSE(MoveRoute{}.Read(counted));
    auto negative = Over(routeWith(-1));
    EXPECT_THROW(MoveRoute{}.Read(negative), DataFileDamaged);
}

TEST(EventRecords, RouteSaveRoundTripAndClamps)
{
    MoveRoute route = SampleRoute();
    MoveCommand big;
    big.Code = 40;
    big.Arguments.assign(300, 5);
    big.Text = std::string(300, 'z');
    route.Commands.push_back(big);

    // Measure, then write: both passes run the same WriteSave and must end at the same position.
    SaveBuffer out;
    out.BeginMeasure();
    route.WriteSave(out);
    int32_t measured = out.Position;
    out.BeginWrite();
    route.WriteSave(out);
    ASSERT_EQ(out.Position, measured);

    SaveBuffer in;
    in.LoadForRead(out.Data);
    MoveRoute back;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(in.Position, in.Size);
    ASSERT_EQ(back.Commands.size(), 2u);
    EXPECT_EQ(back.Commands[0].Arguments, (std::vector<int32_t>{9}));
    // A save keeps at most 255 arguments and a 254-byte text per step, so the 300 of each come
    // back cut.
    EXPECT_EQ(back.Commands[1].Arguments.size(), 255u);
    EXPECT_EQ(back.Commands[1].Text, std::string(254, 'z'));
    EXPECT_EQ(back.Flags, 0x23);

    // Every cut save image fails with Overrun set and never reads past it.
    for (size_t cut = 0; cut < out.Data.size(); cut += 7) {
        SaveBuffer shortIn;
        shortIn.LoadForRead(std::vector<uint8_t>(out.Data.begin(), out.Data.begin() + cut));
        MoveRoute partial;
        EXPECT_FALSE(partial.Read(shortIn)) << cut;
        EXPECT_EQ(shortIn.Overrun, 1) << cut;
    }
}

TEST(EventRecords, PageEndsWithCodeMinusOneAndKeepsGraphicOptions)
{
    // The writer ends the script, so the last command's numbers read back as {-1}. One
    // graphic-options byte reads back padded with zeros to three, while four bytes are kept as
    // four.
    EventPage stored;
    stored.TileGraphic = 5;
    stored.GraphicFile = "hero.png";
    stored.Trigger = 3;
    stored.ConditionFlags = {1, 0x21, 0x20, 0x20};
    stored.ConditionLeft = {2000000, 1, 2, 3};
    stored.ConditionRight = {4, 5, 6, 7};
    stored.Route = SampleRoute();
    EventCommand first, last;
    first.Numbers = {101, 1};
    last.Numbers = {0};
    stored.Commands = {first, last};
    stored.GraphicOptions = {7};

    gamekit::ByteWriter out;
    gamekit::WriteEventPage(out, stored);
    auto in = Over(out.bytes);
    EventPage page;
    page.Read(in);
    EXPECT_EQ(in.Position, in.Size());
    EXPECT_EQ(page.TileGraphic, 5);
    EXPECT_EQ(page.GraphicFile, "hero.png");
    EXPECT_EQ(page.Trigger, 3);
    EXPECT_EQ(page.ConditionFlags, stored.ConditionFlags);
    EXPECT_EQ(page.ConditionLeft, stored.ConditionLeft);
    EXPECT_EQ(page.ConditionRight, stored.ConditionRight);
    EXPECT_EQ(page.Route.Speed, 4);
    EXPECT_EQ(page.CommandCount, 2);
    ASSERT_EQ(page.Commands.size(), 2u);
    EXPECT_EQ(page.Commands[0].Numbers, (std::vector<int32_t>{101, 1}));
    EXPECT_EQ(page.Commands[1].Numbers, (std::vector<int32_t>{-1}));
    EXPECT_EQ(page.GraphicOptions, (std::vector<uint8_t>{7, 0, 0}));

    // A last command stored with no numbers still ends the script.
    EventPage emptyLast = stored;
    emptyLast.Commands[1].Numbers.clear();
    emptyLast.GraphicOptions = {1, 2, 3, 4};
    gamekit::ByteWriter out2;
    gamekit::WriteEventPage(out2, emptyLast);
    auto in2 = Over(out2.bytes);
    EventPage page2;
    page2.Read(in2);
    EXPECT_EQ(page2.Commands[1].Numbers, (std::vector<int32_t>{-1}));
    EXPECT_EQ(page2.GraphicOptions, (std::vector<uint8_t>{1, 2, 3, 4}));

    // No commands: there is no last command to end the script.
    EventPage none = stored;
    none.Commands.clear();
    gamekit::ByteWriter out3;
    gamekit::WriteEventPage(out3, none);
    auto in3 = Over(out3.bytes);
    EXPECT_THROW(EventPage{}.Read(in3), DataFileDamaged);
}
