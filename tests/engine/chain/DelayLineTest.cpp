#include "engine/chain/EngineTypes.h"

#include <gtest/gtest.h>
#include <fstream>
#include <vector>

namespace
{
using vell::DelayLine;

// Runs 1, 2, 3, ... (two-channel: n and -n) through the line and returns the outputs.
std::vector<double> feedRamp (DelayLine& line, int first, int count)
{
    const int c = line.getNumChannels();
    std::vector<double> data;
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < c; ++ch)
            data.push_back (ch == 0 ? first + i : -(first + i));
    line.process (data.data(), count);
    return data;
}

std::vector<double> left (const std::vector<double>& v, int channels)
{
    std::vector<double> out;
    for (size_t i = 0; i < v.size(); i += static_cast<size_t> (channels))
        out.push_back (v[i]);
    return out;
}
} // namespace

TEST (DelayLine, DelaysByExactlyItsLengthAcrossWrapsAndChannels)
{
    for (int channels : { 1, 2 })
        for (uint32_t length : { 1u, 7u, 8u, 13u, 184u })
        {
            DelayLine line (channels);
            line.setLength (length);
            ASSERT_EQ (line.getLength(), length);
            // Odd run sizes so the write index wraps in the middle of a call.
            std::vector<double> out;
            int next = 1;
            for (int run : { 5, 31, 1, 32, 17, 300 })
            {
                auto part = feedRamp (line, next, run);
                out.insert (out.end(), part.begin(), part.end());
                next += run;
            }
            for (int i = 0; i < next - 1; ++i)
            {
                const double expected = i < static_cast<int> (length) ? 0.0 : i + 1 - static_cast<double> (length);
                ASSERT_EQ (out[static_cast<size_t> (i * channels)], expected) << "length " << length << " frame " << i;
                if (channels == 2)
                {
                    ASSERT_EQ (out[static_cast<size_t> (i * 2 + 1)], expected == 0.0 ? 0.0 : -expected);
                }
            }
        }
}

TEST (DelayLine, LengthFromRateAndSecondsRoundsUpAndAddsBase)
{
    DelayLine line;
    line.setLength (3, 44100.0, 0.0001); // 4.41 -> 5, plus 3
    EXPECT_EQ (line.getLength(), 8u);
    line.setLength (0);
    EXPECT_EQ (line.getLength(), 0u);
    auto out = feedRamp (line, 1, 4); // length 0 is transparent
    EXPECT_EQ (out, (std::vector<double> { 1, 2, 3, 4 }));
}

// Resizing keeps the newest history: growing by d puts d zeros before it,
// shrinking drops the oldest, the same length changes nothing.
TEST (DelayLine, ResizingKeepsTheNewestElements)
{
    struct Case
    {
        uint32_t from, to;
        std::vector<double> expected; // the next outputs after 1..10 went in and a resize
    };
    const Case cases[] = {
        { 4, 4, { 7, 8, 9, 10, 1, 2 } },          // untouched
        { 4, 6, { 0, 0, 7, 8, 9, 10, 1, 2 } },    // two zeros first
        { 4, 2, { 9, 10, 1, 2 } },                // oldest two dropped
        { 3, 12, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 9, 10, 1 } },
        { 5, 0, { 1, 2, 3 } },                    // transparent
    };
    // Within reserved room the resize moves samples in place; the result is the same.
    for (const auto& c : cases)
        for (int channels : { 1, 2 })
            for (bool reserved : { false, true })
            {
                DelayLine line (channels);
                if (reserved)
                    line.reserve (64);
                line.setLength (c.from);
                feedRamp (line, 1, 10);
                line.setLength (c.to);
                auto out = left (feedRamp (line, 1, static_cast<int> (c.expected.size())), channels);
                EXPECT_EQ (out, c.expected) << c.from << " -> " << c.to << ", " << channels << " channels"
                                            << (reserved ? ", reserved" : "");
            }
}

TEST (DelayLine, ReservingRoomLeavesARunningLineAsItWas)
{
    for (int channels : { 1, 2 })
    {
        DelayLine line (channels);
        line.setLength (5);
        feedRamp (line, 1, 7); // the write index stands mid-line
        line.reserve (3);      // already enough room: nothing happens
        line.reserve (300);
        EXPECT_EQ (line.getLength(), 5u);
        EXPECT_EQ (left (feedRamp (line, 8, 7), channels), (std::vector<double> { 3, 4, 5, 6, 7, 8, 9 }));
    }
}

// A length no memory can hold (here 64 GiB) leaves the line as long as its
// storage allows and still running, never writing past its buffer.
TEST (DelayLine, ALengthBeyondMemoryKeepsTheLineItHas)
{
    // Where the kernel grants any allocation, the buffer would be handed out
    // and then touched in full; only the refusing modes can show the case.
    if (std::ifstream overcommit ("/proc/sys/vm/overcommit_memory"); overcommit)
    {
        int mode = 0;
        overcommit >> mode;
        if (mode == 1)
            GTEST_SKIP() << "the kernel grants every allocation here";
    }

    DelayLine line (2);
    line.setLength (5);
    feedRamp (line, 1, 7);
    EXPECT_FALSE (line.reserve (0xF0000000u));
    line.setLength (0xF0000000u);
    EXPECT_GE (line.getLength(), 5u);
    EXPECT_LT (line.getLength(), 1000u);
    feedRamp (line, 8, 2000);
}

TEST (DelayLine, ClearZeroesHistoryAndKeepsLength)
{
    DelayLine line (2);
    line.setLength (5);
    feedRamp (line, 1, 7);
    line.clear();
    EXPECT_EQ (line.getLength(), 5u);
    auto out = left (feedRamp (line, 100, 7), 2);
    EXPECT_EQ (out, (std::vector<double> { 0, 0, 0, 0, 0, 100, 101 }));
}
