/*
 * Checks that the batch calls set and clear the batch flag and the encoding flag together, while
 * the encoding calls touch only their own.
 */
#include "src/encoder/EncodingFlags.h"

#include <gtest/gtest.h>

namespace {

class EncodingFlagsTest : public ::testing::Test {
protected:
    // The flags outlive a test, so clearing both here gives the next one its zero start.
    void TearDown() override { ClearEclBatchActive(); }
};

TEST_F(EncodingFlagsTest, StartCleared)
{
    EXPECT_EQ(IsEncodingActive(), 0);
    EXPECT_EQ(IsEclBatchActive(), 0);
}

TEST_F(EncodingFlagsTest, BatchSetsAndClearsBoth)
{
    SetEclBatchActive();
    EXPECT_NE(IsEncodingActive(), 0);
    EXPECT_NE(IsEclBatchActive(), 0);
    ClearEclBatchActive();
    EXPECT_EQ(IsEncodingActive(), 0);
    EXPECT_EQ(IsEclBatchActive(), 0);
}

TEST_F(EncodingFlagsTest, EncodingFlagAloneLeavesBatchFlag)
{
    SetEncodingActive();
    EXPECT_NE(IsEncodingActive(), 0);
    EXPECT_EQ(IsEclBatchActive(), 0);

    SetEclBatchActive();
    ClearEncodingActive();
    EXPECT_EQ(IsEncodingActive(), 0);
    EXPECT_NE(IsEclBatchActive(), 0);
}

} // namespace
