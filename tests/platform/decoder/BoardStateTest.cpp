// The board's set-up, its lock and the calls that do not fit its state.

#include "platform/decoder/BoardLock.h"
#include "tests/platform/decoder/BoardFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

namespace {

using fixtures::BoardTest;
using fixtures::Mpeg;

using BoardState = BoardTest;

// A flock lock belongs to the open file, not to the process, so a second open of the lock file
// competes with the board just as another program would. The test plays both sides: first the
// outsider holds the lock, then the board does.
TEST_F(BoardState, AnotherHolderOfTheLockMakesTheBoardBusy)
{
    ASSERT_EQ(rtdInitSystem(1, 0, 0), RTD_OK);
    const int other = ::open(decoder::BoardLock::Path().c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(rtdInitBoard(0, 200, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 1), RTD_BOARD_BUSY);
    ::close(other);
    // Closing the outsider's only descriptor gave up its lock. The same call now succeeds, so the
    // refused attempt must not have left the board unusable.
    EXPECT_EQ(rtdInitBoard(0, 200, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 1), RTD_OK);

    // Now this process holds it: a second holder is refused until the board is freed.
    const int second = ::open(decoder::BoardLock::Path().c_str(), O_RDWR);
    ASSERT_GE(second, 0);
    // LOCK_NB makes flock fail at once instead of waiting; without it the test would hang here
    // while the board holds the lock.
    EXPECT_NE(::flock(second, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(rtdFreeBoard(0), RTD_OK);
    EXPECT_EQ(::flock(second, LOCK_EX | LOCK_NB), 0);
    ::close(second);
}

// One wrong call: setUp brings the system into the state, call makes the single call under test,
// and expected is the code it must return.
struct MisuseCase {
    const char* what;
    std::function<void()> setUp;
    std::function<RTDRESULT()> call;
    RTDRESULT expected;
};

TEST_F(BoardState, CallsThatDoNotFitTheStateFailWithTheirCode)
{
    // ASSERT_EQ can only stand in a function that returns void, which these set-up lambdas do.
    const auto fileBoard = [] { SetUpBoard(1, RTD_STD_NTSC, RTD_STREAM_SYSTEM); };
    const auto systemOnly = [] { ASSERT_EQ(rtdInitSystem(1, 0, 0), RTD_OK); };
    const std::string system = fixtures::Path(Mpeg::System);
    const std::string transport = fixtures::Path(Mpeg::Transport);
    // The table's lambdas capture this and the two paths by reference, so all three have to
    // outlive the loop below.
    std::int32_t value = 0;
    const MisuseCase cases[] = {
        {"board without system", [] {},
         [] { return rtdInitBoard(0, 200, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 1); }, RTD_ERR_NOT_INIT},
        {"set without system", [] {}, [] { return rtdSetParams(RTD_SYSTEM, RTD_SYS_SOURCE, 1); },
         RTD_ERR_NOT_INIT},
        {"open without board", systemOnly, [&] { return rtdOpen(0, system.c_str(), 0); },
         RTD_ERR_NO_BOARD},
        {"second board", systemOnly,
         [] { return rtdInitBoard(1, 200, RTD_STD_NTSC, RTD_STREAM_SYSTEM, 1); }, RTD_ERR_NO_BOARD},
        {"unknown standard", systemOnly,
         [] { return rtdInitBoard(0, 200, 7, RTD_STREAM_SYSTEM, 1); }, RTD_ERR_PARAM},
        {"unknown stream type", systemOnly,
         [] { return rtdInitBoard(0, 200, RTD_STD_NTSC, 3, 1); }, RTD_ERR_PARAM},
        {"unknown parameter", systemOnly, [] { return rtdSetParams(RTD_BOARD0, 0x777, 0); },
         RTD_ERR_PARAM},
        {"unknown target", systemOnly, [] { return rtdSetParams(5, RTD_BRD_PLAY_MODE, 3); },
         RTD_ERR_NO_BOARD},
        {"source out of range", systemOnly, [] { return rtdSetParams(RTD_SYSTEM, RTD_SYS_SOURCE, 2); },
         RTD_ERR_PARAM},
        {"file of another stream type", fileBoard, [&] { return rtdOpen(0, transport.c_str(), 0); },
         RTD_ERR_FORMAT},
        {"file on a board for buffers", [] { SetUpBoard(0, RTD_STD_NTSC, RTD_STREAM_SYSTEM); },
         [&] { return rtdOpen(0, system.c_str(), 0); }, RTD_ERR_STATE},
        {"buffers on a board for files", fileBoard,
         [] { return rtdPlayBuf(0, "x", 1); }, RTD_ERR_STATE},
        {"pause with nothing open", fileBoard, [] { return rtdPause(0); }, RTD_ERR_STATE},
        {"file position of a board playing buffers",
         [] {
             // Source 0 has no file, so the position query is refused although the board is
             // playing.
             SetUpBoard(0, RTD_STD_NTSC, RTD_STREAM_SYSTEM);
             rtdPlay(0, RTD_POS_CURRENT, RTD_POS_END, 3);
         },
         [&] { return rtdGetParams(RTD_BOARD0, RTD_BRD_POSITION_TIME, &value); }, RTD_ERR_STATE},
        {"missing file", fileBoard, [] { return rtdOpen(0, "/nonexistent/clip.mpg", 0); },
         RTD_ERR_FILE},
    };
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        EXPECT_EQ(c.call(), c.expected);
        // A code alone is not enough: the refusal must also leave a text, read here before the
        // system goes away.
        EXPECT_FALSE(fixtures::LastError().empty());
        // TearDown runs only once, after the whole table, so each round frees the system itself
        // and the next setUp starts from nothing.
        rtdFreeSystem();
    }
}

TEST_F(BoardState, SettingsSurviveFreeingTheBoardButNotTheSystem)
{
    SetUpBoard(1, RTD_STD_NTSC, RTD_STREAM_TRANSPORT, 0x1E1, 0x1C1);
    ASSERT_EQ(rtdFreeBoard(0), RTD_OK);
    std::int32_t pid = 0;
    // The query is answered with no board running, because the system is still initialised.
    ASSERT_EQ(rtdGetParams(RTD_BOARD0, RTD_BRD_VIDEO_ID, &pid), RTD_OK);
    EXPECT_EQ(pid, 0x1E1);
    ASSERT_EQ(rtdFreeSystem(), RTD_OK);
    ASSERT_EQ(rtdInitSystem(1, 0, 0), RTD_OK);
    ASSERT_EQ(rtdGetParams(RTD_BOARD0, RTD_BRD_VIDEO_ID, &pid), RTD_OK);
    // Had the setting outlived the system, 0x1E1 would come back here.
    EXPECT_EQ(pid, 0);
}

} // namespace
