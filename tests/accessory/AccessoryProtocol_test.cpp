/*
 * Tests the shared reordering and acknowledgement code through the 2.4 GHz model. deinterleave
 * either puts whole blocks at their segment positions or spreads segments over alternate bins, and
 * both modes refuse the same bad input. BlockModel is needed to reach the by-blocks mode.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AccessoryProtocolZentrix.h"

namespace {

// The shared bodies through the one model of this build: by-blocks
// reordering is reached through a thin subclass.
class BlockModel : public AccessoryProtocolZentrix {
public:
    bool deinterleave(float* values, uint32_t valueCount, const uint8_t* numbers, uint32_t numberCount) override
    {
        return deinterleaveByBlocks(values, valueCount, numbers, numberCount);
    }
};

std::vector<float> ramp(int n)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<float>(i);
    return v;
}

// The block size is valueCount / numberCount, and block k moves to the place given by numbers[k];
// with {2, 0, 1}, block 0 (values 0, 1) ends up at indices 4 and 5.
TEST(Deinterleave, ByBlocksPlacesEachBlockAtItsSegmentNumber)
{
    BlockModel model;
    std::vector<float> values = ramp(512);
    const uint8_t swapped[] = { 1, 0 };
    ASSERT_TRUE(model.deinterleave(values.data(), 512, swapped, 2));
    EXPECT_EQ(values[0], 256.0f); // the second 256 values come first
    EXPECT_EQ(values[255], 511.0f);
    EXPECT_EQ(values[256], 0.0f);

    std::vector<float> three = ramp(6);
    const uint8_t order[] = { 2, 0, 1 };
    ASSERT_TRUE(model.deinterleave(three.data(), 6, order, 3));
    EXPECT_EQ(three, (std::vector<float> { 2, 3, 4, 5, 0, 1 }));
}

// With n segments, segment k fills bins k, k + n, k + 2n and so on, whichever order the segments
// arrived in.
TEST(Deinterleave, InterleavedSpreadsSegmentsOverAlternateBins)
{
    AccessoryProtocolZentrix model;
    std::vector<float> values = { 0, 2, 4, 1, 3, 5 }; // segment 0, then segment 1
    const uint8_t numbers[] = { 0, 1 };
    ASSERT_TRUE(model.deinterleave(values.data(), 6, numbers, 2));
    EXPECT_EQ(values, (std::vector<float> { 0, 1, 2, 3, 4, 5 }));

    std::vector<float> reversed = { 1, 3, 5, 0, 2, 4 }; // segment 1 arrived first
    const uint8_t late[] = { 1, 0 };
    ASSERT_TRUE(model.deinterleave(reversed.data(), 6, late, 2));
    EXPECT_EQ(reversed, (std::vector<float> { 0, 1, 2, 3, 4, 5 }));
}

// Both modes return false for a segment number past the count, null values, or zero counts, and a
// single segment returns true and moves nothing.
TEST(Deinterleave, RefusalsAndNoMoves)
{
    BlockModel blocks;
    AccessoryProtocolZentrix interleaved;
    for (AccessoryProtocol* model : { static_cast<AccessoryProtocol*>(&blocks),
                                      static_cast<AccessoryProtocol*>(&interleaved) }) {
        std::vector<float> values = ramp(4);
        const uint8_t outOfRange[] = { 0, 2 };
        EXPECT_FALSE(model->deinterleave(values.data(), 4, outOfRange, 2));
        EXPECT_FALSE(model->deinterleave(nullptr, 4, outOfRange, 2));
        EXPECT_FALSE(model->deinterleave(values.data(), 0, outOfRange, 2));
        EXPECT_FALSE(model->deinterleave(values.data(), 4, outOfRange, 0));
        const uint8_t single[] = { 0 };
        EXPECT_TRUE(model->deinterleave(values.data(), 4, single, 1));
        EXPECT_EQ(values, ramp(4));
    }
    std::vector<float> values = ramp(4);
    const uint8_t twice[] = { 0, 0 };
    // Two blocks that both claim position 0 are accepted and leave the values unchanged.
    EXPECT_TRUE(blocks.deinterleave(values.data(), 4, twice, 2));
    EXPECT_EQ(values, ramp(4)); // "0, 0" leaves the values as they are
}

// Each broken input maps to its own parse code: the wrong type, a short length, a bad first byte,
// and null data.
TEST(Acknowledgement, CommonChecksInOrder)
{
    AccessoryProtocolZentrix model;
    const uint8_t ack[] = { 0xAA, 0x40, 0x00 };
    const uint8_t info[] = { 0xAA, 0x60, 0x00 };
    const uint8_t noSync[] = { 0xAB, 0x40, 0x00 };
    EXPECT_EQ(model.parseAck(ack, 3), 0);
    EXPECT_EQ(model.parseAck(info, 3), AccessoryProtocol::kParseWrongType);
    EXPECT_EQ(model.parseAck(ack, 2), AccessoryProtocol::kParseShort);
    EXPECT_EQ(model.parseAck(noSync, 3), AccessoryProtocol::kParseNoSync);
    EXPECT_EQ(model.parseAck(nullptr, 3), AccessoryProtocol::kParseNoPacket);
}

} // namespace
