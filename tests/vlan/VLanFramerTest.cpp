/*
 * Checks how a received byte stream is cut into text lines, binary frames and discarded runs. Feed
 * pushes each chunk into one framer and drains it before the next, Describe shortens each frame to
 * a string, and the table compares those strings and the bytes left over. Two further tests cover
 * reuse after a drop and a binary frame's raw bytes.
 */
#include "src/vlan/VLanFramer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// A frame as the tests write it: T:text, B:<bytes without CR>, D:<count>[t|b] for a discard.
std::string Describe(const VLanFramer::Frame& f) {
    // Binary shows only the size, which counts three leading bytes, the data and the closing CR: 3
    // data bytes give B7.
    switch (f.kind) {
    case VLanFramer::Kind::Text: return "T:" + f.bytes;
    case VLanFramer::Kind::Binary: return "B" + std::to_string(f.size);
    case VLanFramer::Kind::Discarded:
        return "D" + std::to_string(f.size) + (f.discardedText ? "t" : "b");
    case VLanFramer::Kind::None: break;
    }
    return "none";
}

// Feeds the chunks one after another, extracting after each, and lists what came out.
std::vector<std::string> Feed(const std::vector<std::string>& chunks, std::string* rest = nullptr) {
    VLanFramer framer;
    std::vector<std::string> out;
    for (const std::string& chunk : chunks) {
        framer.Append(chunk);
        // Draining between chunks makes the split points matter: a partial frame must give None
        // and survive until the next Append.
        for (auto f = framer.Extract(); f.kind != VLanFramer::Kind::None; f = framer.Extract())
            out.push_back(Describe(f));
    }
    if (rest)
        *rest = std::to_string(framer.Count());
    return out;
}

const std::string ESC(1, '\x1b');

struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> frames;
    std::string rest;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FramerCases : public ::testing::TestWithParam<Case> {};

TEST_P(FramerCases, CutsTheStream) {
    const Case& c = GetParam();
    std::string rest;
    EXPECT_EQ(Feed(c.chunks, &rest), c.frames);
    EXPECT_EQ(rest, c.rest) << "bytes left in the buffer";
}

// In the cut-back case the length byte 3 puts the closing CR at byte 7, but that byte is 'c'; the
// framer discards through the CR at byte 5 and keeps "bcd". Literals are split after \x03 because
// a following 'a' would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Framing, FramerCases,
    ::testing::Values(
        Case{"SplitReply", {"VLA", "N305\r"}, {"T:VLAN305"}, "0"},
        Case{"TwoRepliesInOneRead", {"Y\r1000\r"}, {"T:Y", "T:1000"}, "0"},
        Case{"BareCr", {"\r"}, {"T:"}, "0"},
        Case{"IncompleteTextWaits", {"ABC"}, {}, "3"},
        Case{"BinaryFrameWithCrInside", {ESC + "\x1e\x03\r\r\x00\r"s}, {"B7"}, "0"},
        Case{"BinaryFrameSplitAcrossReads", {ESC + "\x1e", "\x03" "ab", "c\r"}, {"B7"}, "0"},
        Case{"ZeroLengthBinaryFrameAtOnce", {ESC + "\x02\x00\r"s}, {"B4"}, "0"},
        Case{"BinaryWithoutItsCrIsCutBack",
             {ESC + "\x1e\x03" "a\rbcd"}, {"D5b"}, "3"},
        Case{"TextLineOf258Delivered", {std::string(258, 'x') + "\r"}, {"T:" + std::string(258, 'x')}, "0"},
        Case{"TextLineOf259Discarded", {std::string(259, 'x') + "\rOK\r"}, {"D260t", "T:OK"}, "0"},
        Case{"TwoThousandBytesWithoutCrDiscarded",
             {std::string(1500, 'g'), std::string(500, 'g')}, {"D2000t"}, "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Framing, ResumesAfterAFullBufferIsDropped) {
    VLanFramer framer;
    framer.Append(std::string(2000, 'g'));
    EXPECT_EQ(Describe(framer.Extract()), "D2000t");
    framer.Append("Y\r");
    EXPECT_EQ(Describe(framer.Extract()), "T:Y");
    EXPECT_EQ(framer.Room(), VLanFramer::kBufferSize);
}

TEST(Framing, BinaryFrameKeepsItsBytes) {
    VLanFramer framer;
    framer.Append(ESC + "\x1e\x03\x10\x0e\x00\rnext\r"s);
    const auto frame = framer.Extract();
    ASSERT_EQ(frame.kind, VLanFramer::Kind::Binary);
    // The closing CR is left out of bytes, and the s suffix keeps the trailing zero byte in the
    // expected string.
    EXPECT_EQ(frame.bytes, ESC + "\x1e\x03\x10\x0e\x00"s);
    EXPECT_EQ(Describe(framer.Extract()), "T:next");
}

} // namespace
