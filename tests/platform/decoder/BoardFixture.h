/*
 * Gives the decoder tests a common fixture and access to the last error text. A test calls
 * SetUpBoard first, which initialises the system, chooses the source, starts the board and sets
 * its stream ids; TearDown frees the system even after a failed assertion.
 */
#pragma once
// A board set up the way the decoder sets it up, torn down after each test.

#include "platform/decoder/Rtd.h"
#include "tests/platform/decoder/MpegFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace fixtures {

inline std::string LastError()
{
    char text[1024];
    rtdPrintErr(text, sizeof text);
    return text;
}

class BoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UsePrivateBoardLock(); }
    void TearDown() override { rtdFreeSystem(); }

    // source 1 file, 0 memory buffers.
    static void SetUpBoard(int source, std::int16_t standard, std::int16_t streamType,
                           int videoId = 0xE0, int audioId = 0xC0)
    {
        // A failing ASSERT leaves this helper alone; the calling test goes on with its next line.
        ASSERT_EQ(rtdInitSystem(1, 0, 0), RTD_OK);
        ASSERT_EQ(rtdSetParams(RTD_SYSTEM, RTD_SYS_SOURCE, source), RTD_OK);
        ASSERT_EQ(rtdInitBoard(0, 200, standard, streamType, 1), RTD_OK) << LastError();
        ASSERT_EQ(rtdSetParams(RTD_BOARD0, RTD_BRD_AUDIO_ID, audioId), RTD_OK);
        ASSERT_EQ(rtdSetParams(RTD_BOARD0, RTD_BRD_VIDEO_ID, videoId), RTD_OK);
    }

    static std::int32_t Position()
    {
        std::int32_t frames = -1;
        EXPECT_EQ(rtdGetParams(RTD_BOARD0, RTD_BRD_POSITION_FRAMES, &frames), RTD_OK);
        return frames;
    }
};

} // namespace fixtures
