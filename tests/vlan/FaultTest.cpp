// The link against a slow, noisy or erring transmitter: late and stray replies, refused polls,
// noise before identification, a stalled line, re-opening the port, and the lifetimes of the
// time-code callback and of decks deleted while the link dispatches.
#include "LinkFixture.h"

#include "platform/win/NamedEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// Gives a simulator of the chosen transmitter version with one deck at node 1 unless told
// otherwise; an empty list leaves only the transmitter.
vlansim::SimOptions Options(int version, std::vector<int> decks = {1}) {
    vlansim::SimOptions options;
    options.version = version;
    options.deckNodes = std::move(decks);
    return options;
}

// Answers the first command equal to `command` with `chunks` instead of its own reply.
vlansim::ReplyHook OnceReplace(std::string command, std::vector<std::string> chunks) {
    // The flag is on the heap because a hook stored as a std::function may be copied, and all
    // copies must agree that the replacement was used. An empty result leaves the simulator to
    // give its own reply.
    auto used = std::make_shared<bool>(false);
    return [=](const std::string& line) {
        if (line != command || *used)
            return std::vector<std::string>{};
        *used = true;
        return chunks;
    };
}

// Checks both directions at once: Play has to reach the deck, and the status that comes back has
// to show it. A link that still sends but no longer matches replies fails here.
bool WaitForPlay(LinkFixture& f, int node) {
    if (f.Deck(node)->Play() != 1)
        return false;
    return LinkFixture::PumpUntil([&] {
        return f.Deck(node)->GetStatus() == vlansim::SimDeck::kPlay;
    });
}

TEST(LinkFault, LateAndStrayRepliesNeverShiftLaterReplies) {
    struct Case {
        const char* name;
        std::function<void(vlansim::VLanSimulator&)> arm;
    };
    const Case cases[] = {
        {"first ID answered 900 ms late",
         [](vlansim::VLanSimulator& sim) {
             // Only the first ID is held back for 900 ms. The flag is shared by copies of the
             // hook, so a repeated ID is answered without delay, and the late reply then turns up
             // among later ones.
             auto first = std::make_shared<bool>(true);
             sim.SetReplyDelay([first](const std::string& command) {
                 const bool late = command == "ID" && *first;
                 if (command == "ID")
                     *first = false;
                 return late ? 900 : 0;
             });
         }},
        {"SN answered by a stale identification before its own reply",
         [](vlansim::VLanSimulator& sim) {
             sim.SetReplyHook(OnceReplace("SN", {"VLAN305\r", "Y\r"}));
         }},
        {"QV answered by a stale yes before its own reply",
         [](vlansim::VLanSimulator& sim) {
             // The proper reply is built as 31 characters, a 1 followed by thirty zeros, and comes
             // right after the stray Y. The link has to pass over the Y instead of taking it as
             // the answer.
             sim.SetReplyHook(OnceReplace("QV", {"Y\r", std::string(31, '0').replace(0, 1, "1") + "\r"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkFixture f(Options(305));
        // The faults hit the first commands of a connection, so they must be in place before the
        // port is opened.
        c.arm(f.sim);
        ASSERT_TRUE(f.OpenAndDiscover(8000));
        EXPECT_EQ(f.link->GetNodeType(1), 1);
        // A reply taken for the wrong command would show in these values, since type, model and
        // serial state come from separate questions.
        EXPECT_EQ(f.link->GetNodeModel(1), "SIM01");
        EXPECT_EQ(f.link->GetSnState(), 1);
        ASSERT_TRUE(f.WaitForDeckStatus(1));
        EXPECT_TRUE(WaitForPlay(f, 1)) << "the deck's status must keep coming";
        // A stray identification must not be announced as a new one.
        EXPECT_EQ(f.StateCount(VLAN_STATE_IDENTIFIED), 1);
        EXPECT_EQ(f.StateCount(VLAN_STATE_LOST), 0);
    }
}

TEST(LinkFault, RefusedStatusPollDoesNotStopPolling) {
    struct Case {
        int version;
        const char* poll;
    };
    // The status poll depends on the version: 305 is polled with QXA and 304 with SE1.
    for (const Case& c : {Case{305, "QXA"}, Case{304, "SE1"}}) {
        SCOPED_TRACE(c.poll);
        LinkFixture f(Options(c.version));
        ASSERT_TRUE(f.OpenAndDiscover());
        ASSERT_TRUE(f.WaitForDeckStatus(1));
        const int before = f.sim.CountCommands(c.poll);
        f.sim.SetReplyHook(OnceReplace(c.poll, {"COM ERROR\r"}));
        // The count has to rise by at least three. The first of these polls may be the refused
        // one, so the others prove that the link went on.
        ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands(c.poll) > before + 2; }))
            << "polling goes on after the refusal";
        EXPECT_TRUE(WaitForPlay(f, 1));
        EXPECT_EQ(f.StateCount(VLAN_STATE_LOST), 0);
    }
}

TEST(LinkFault, NoiseBeforeIdentificationIsDiscardedWithTheMissedReply) {
    LinkFixture f(Options(305));
    // ESC, type and a length of 255: a binary frame that the replies after it would have to fill.
    f.sim.SetReplyHook(OnceReplace("ID", {"\x1b\x1e\xff"s}));
    f.Open();
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->IsLinkUp(); }, 4000));
    // The first ID is answered by the noise and the second properly. If the unfinished frame were
    // kept, the second reply would be swallowed as part of its 255 bytes.
    EXPECT_EQ(f.sim.CountCommands("ID"), 2);
    EXPECT_EQ(f.StateCount(VLAN_STATE_LOST), 0);
}

TEST(LinkFault, TimedOutWriteIsEndedOnTheLine) {
    LinkFixture f(Options(305));
    ASSERT_TRUE(f.OpenAndDiscover());
    ASSERT_TRUE(f.WaitForDeckStatus(1));
    // While the line is held nothing is taken from it, so a write cannot finish; the link reports
    // that as a negative result.
    f.sim.HoldLine(true);
    const bool failed = LinkFixture::PumpUntil([&] {
        return std::any_of(f.sentResults.begin(), f.sentResults.end(),
                           [](long n) { return n < 0; });
    });
    // Counted while the line is still held, so the entry at this index is the first one to arrive
    // after the release.
    const std::size_t before = f.sim.Commands().size();
    // The line is released before the assertion, so a failed test does not shut down against a
    // held line.
    f.sim.HoldLine(false);
    ASSERT_TRUE(failed) << "a write on the held line times out";
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.Commands().size() > before; }));
    const std::string first = f.sim.Commands()[before];
    EXPECT_NE(first.find('\x18'), std::string::npos)
        << "the first line after the stall cancels what may be half sent: " << first << " of "
        << ::testing::PrintToString(f.sim.Commands()) << ::testing::PrintToString(f.sentResults);
    EXPECT_TRUE(WaitForPlay(f, 1));
    // The cancel character is sent once. Later commands must go out without it.
    for (std::size_t i = before + 1; i < f.sim.Commands().size(); ++i)
        EXPECT_EQ(f.sim.Commands()[i].find('\x18'), std::string::npos) << i;
}

TEST(LinkFault, ClosedPortOpensAgainForAnyUser) {
    LinkFixture f(Options(305, {}));
    const std::string path = f.sim.DevicePath();
    f.Open();
    ASSERT_TRUE(f.link->IsOpen());
    f.link.reset(); // the simulator keeps its end of the line open meanwhile

    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    // Root can open a port that is closed to other users, which would hide the fault this test
    // looks for. As root, the check is therefore made under an unprivileged account, and the mode
    // is widened so that plain file permissions do not refuse it.
    if (uid == 0) {
        const passwd* user = ::getpwnam("nobody");
        if (!user || user->pw_uid == 0)
            GTEST_SKIP() << "no unprivileged user to open the port as";
        uid = user->pw_uid;
        gid = user->pw_gid;
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0) << std::strerror(errno);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Groups go first, then the group id, then the user id, because the right to change the others
    // is lost with the user id. The open does not block, and its errno is returned in seven bits,
    // at most 127, so 200 stays free to mean that the switch of user failed.
    if (child == 0) {
        // Raw system calls only: the child of a threaded process must not take any lock.
        if (::syscall(SYS_getuid) == 0 &&
            (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, gid, gid, gid) != 0 ||
             ::syscall(SYS_setresuid, uid, uid, uid) != 0))
            ::_exit(200);
        const long fd = ::syscall(SYS_openat, AT_FDCWD, path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit(fd >= 0 ? 0 : static_cast<int>(errno & 0x7f));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 200) << "could not become an unprivileged user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << std::strerror(WEXITSTATUS(status));
}

// Frames that make the link report time code: system mode 2, then counts 1, 2, 3, ...
std::string TimecodeFrame(int count) {
    // The frame is ESC, a type byte, the length 3, three data bytes and a carriage return. The
    // string literals need their s suffix, since a plain C string would end at the first zero
    // byte.
    return "\x1b\x1e\x03"s + static_cast<char>(count) + "\x00\x00\r"s;
}
const std::string kModeTwo = "\x1b\x1f\x01\x02\r"s;

// Lets the callback and the clearing thread tell each other how far they are. All members are
// atomic, because the two run on different threads.
struct ClearProbe {
    std::atomic<bool> inCall{false};
    std::atomic<bool> clearing{false};
    std::atomic<bool> cleared{false};
    std::atomic<bool> returnedDuringCall{false};
    std::atomic<int> callsAfterClear{0};
};

void ProbeCallback(int, void* context) {
    auto* probe = static_cast<ClearProbe*>(context);
    // Once cleared is set, any call at all is an error. It is counted and left at once.
    if (probe->cleared) {
        ++probe->callsAfterClear;
        return;
    }
    probe->inCall = true;
    const std::uint64_t start = win::GetTickCount64();
    // Holds this call open until the worker is about to clear the callback; the limit of five
    // seconds keeps a failed test from hanging.
    while (!probe->clearing && win::GetTickCount64() < start + 5000)
        win::Sleep(1);
    // Give the clearing call on the other thread every chance to return while this call runs.
    const std::uint64_t until = win::GetTickCount64() + 300;
    while (!probe->cleared && win::GetTickCount64() < until)
        win::Sleep(1);
    // If cleared is already set, the clearing call came back while this one was still running,
    // when its caller might have freed the context.
    probe->returnedDuringCall = probe->cleared.load();
}

TEST(LinkFault, ClearedCallbackIsNeverCalledAfterClearingReturns) {
    LinkFixture f(Options(305, {}));
    f.Open();
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->IsLinkUp(); }));
    auto probe = std::make_unique<ClearProbe>();
    f.link->SetTimecodeCallback(ProbeCallback, probe.get());
    f.sim.InjectBytes(kModeTwo);
    // The link answers system mode 2 by turning time-code reporting on. Waiting for this makes
    // sure that the frames sent next are taken as counts.
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.QlState() == 1; }));

    std::atomic<bool> done{false};
    std::thread worker([&] {
        const std::uint64_t until = win::GetTickCount64() + 10000;
        // Clearing starts only after the callback is known to be running, which creates the
        // overlap that the test needs.
        while (!probe->inCall && win::GetTickCount64() < until)
            win::Sleep(1);
        probe->clearing = true;
        // Has to block until the running callback has returned. After that, no thread may enter it
        // again.
        f.link->SetTimecodeCallback(nullptr, nullptr);
        probe->cleared = true; // from here on the context counts as freed
        done = true;
    });
    int count = 0;
    const bool finished = LinkFixture::PumpUntil([&] {
        // A new frame goes in on every pass until the worker is done. The remainder keeps the
        // count within the frame's single byte, so 100 is sent as 0.
        f.sim.InjectBytes(TimecodeFrame(++count % 100));
        return done.load();
    }, 15000);
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(probe->returnedDuringCall) << "clearing returned while the old callback ran";
    // Frames still on their way reach no callback.
    for (int i = 0; i < 5; ++i)
        f.sim.InjectBytes(TimecodeFrame(i + 1));
    f.sim.InjectBytes("\x1b\x02\x02\x49\xff\r"s); // answered by "QZ9": all frames before it are in
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("QZ9") == 1; }));
    // Read only after the marker was answered; earlier, a zero might just mean that the frames had
    // not been handled yet.
    EXPECT_EQ(probe->callsAfterClear, 0);
}

TEST(LinkFault, CallbackMayDeleteTheLink) {
    LinkFixture f(Options(305, {}));
    f.Open();
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.link->IsLinkUp(); }));
    struct Context {
        LinkFixture* fixture;
        int calls = 0;
    } context{&f};
    f.link->SetTimecodeCallback(
        [](int, void* c) {
            auto* context = static_cast<Context*>(c);
            ++context->calls;
            // Destroys the link while its own dispatch is still on the stack, so after the
            // callback returns the link's code must not touch its members.
            context->fixture->link.reset();
        },
        &context);
    f.sim.InjectBytes(kModeTwo);
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.QlState() == 1; }));
    // Two frames in one read: the second must not be dispatched by a link that has gone.
    f.sim.InjectBytes(TimecodeFrame(1) + TimecodeFrame(2));
    ASSERT_TRUE(LinkFixture::PumpUntil([&] { return !f.link; }));
    LinkFixture::PumpFor(50); // lets the link's window go
    EXPECT_EQ(context.calls, 1);
    EXPECT_EQ(VLanManager::Current(), nullptr);
}

TEST(LinkFault, DeletingADeckWaitsForADispatchToIt) {
    LinkFixture f(Options(305));
    ASSERT_TRUE(f.OpenAndDiscover());
    ASSERT_TRUE(f.WaitForDeckStatus(1));
    // The test takes over the ownership and empties the list, so the worker's reset is the only
    // thing that deletes this deck.
    std::unique_ptr<VTR> deck = std::move(f.decks.front());
    f.decks.clear();

    std::mutex mutex;
    std::condition_variable wake;
    bool go = false;
    std::atomic<bool> deleted{false};
    std::thread worker([&] {
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return go; });
        }
        deck.reset();
        deleted = true;
    });
    bool triggered = false;
    bool destroyedDuringDispatch = false;
    // The named event serves as a sign of life: it can be opened only while some deck holds it,
    // and this is the only deck left.
    const auto deckEventExists = [] { return win::OpenEvent("VTR LOCATION CHANGED") != nullptr; };
    f.onReceived = [&](const std::string& frame) {
        // A status record for node 1, about to be handed to the deck, with the link's lock held.
        if (triggered || frame.size() < 4 || frame[1] != 2 || (frame[3] & 0x1F) != 1)
            return;
        triggered = true;
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        wake.notify_one();
        // The deck's own members (its event handles among them) must stay until the dispatch
        // is over.
        const std::uint64_t until = win::GetTickCount64() + 500;
        // Gives the worker up to half a second to destroy the deck. If deletion waits for the
        // dispatch as it must, the event is still there when the time is up.
        while (win::GetTickCount64() < until && deckEventExists())
            win::Sleep(1);
        destroyedDuringDispatch = !deckEventExists();
    };
    const bool finished = LinkFixture::PumpUntil([&] { return deleted.load(); });
    // When no status record came, the worker is still waiting for go. It is released here, because
    // the join would otherwise never return.
    if (!finished) {
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        wake.notify_one();
    }
    worker.join();
    // The handler refers to locals that are destroyed before f, so it has to be removed while they
    // still exist.
    f.onReceived = nullptr;
    ASSERT_TRUE(finished);
    EXPECT_TRUE(triggered);
    EXPECT_FALSE(destroyedDuringDispatch);
    // Deleting the deck must also take it out of the link's node table, or the next record would
    // be handed to a dead object.
    EXPECT_EQ(f.link->GetNodeObject(1), nullptr);
    // The node's records now go back to the transmitter.
    EXPECT_TRUE(LinkFixture::PumpUntil([&] { return f.sim.CountCommands("QZ1") >= 1; }));
}

} // namespace
