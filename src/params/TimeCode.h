#pragma once

#include <cstddef>
#include <cstdint>

// Frame-rate modes of a time code.
enum : int {
    TIMECODE_MODE_DEFAULT = 0,  // the application-wide SMPTE mode at the moment of use
    TIMECODE_MODE_30 = 1,
    TIMECODE_MODE_30_DROP = 2,
    TIMECODE_MODE_25 = 3,
};

// Buffer sizes, terminator included: the displayed text " HH:MM:SS:FF" and
// the normal form "+HHMMSSFF".
inline constexpr int kTimeCodeTextSize = 13;
inline constexpr std::size_t kTimeCodeNormalSize = 10;

// A position or duration as a signed frame count plus the mode it is read in.
// Counts are not wrapped at 24 hours and may be negative.
class CTimeCode {
public:
    CTimeCode() = default;
    CTimeCode(int frames, int mode);
    // Parses the text; on failure the count is 0 and the mode is the given one.
    CTimeCode(const char* text, int mode);

    int GetFrames() const { return m_nFrames; }
    void SetFrames(int frames) { m_nFrames = frames; }
    int GetMode() const { return m_nMode; }
    void SetMode(int mode) { m_nMode = static_cast<std::int8_t>(mode); }

    // Writes the text form, " HH:MM:SS:FF" (";" before the frames in
    // drop-frame), into out and returns out. width is the size of out,
    // terminator included: 13 or more gives the whole text, a smaller width
    // its last width - 1 characters (width 12 drops the sign position).
    // Magnitudes of 100 hours or more have no two-digit hour field and show as
    // the largest showable value, 99:59:59:29 (99:59:59:24 at 25 fps), with
    // the sign kept.
    char* Format(char* out, int modeOverride = 0, int width = kTimeCodeTextSize) const;

    // 1 on success, 0 on failure. On failure the count is 0 and the mode is
    // left alone. Texts longer than 15 characters are refused. On success the
    // mode argument itself is stored, so a text parsed with mode 0 follows
    // later changes of the application-wide mode.
    int Parse(const char* text, int mode);

    bool operator!=(const CTimeCode& other) const { return m_nFrames != other.m_nFrames; }
    bool operator<(const CTimeCode& other) const { return m_nFrames < other.m_nFrames; }

private:
    std::int32_t m_nFrames = 0;
    std::int8_t m_nMode = 0;
};

// Frame arithmetic keeps the left operand's mode. Counts wrap modulo 2^32
// instead of overflowing.
CTimeCode operator-(const CTimeCode& left, const CTimeCode& right);
CTimeCode operator+(const CTimeCode& left, const CTimeCode& right);
CTimeCode& operator+=(CTimeCode& value, int frames);
CTimeCode& operator-=(CTimeCode& value, int frames);
CTimeCode& operator+=(CTimeCode& value, const CTimeCode& other);

// Rewrites text in place into the normal form "+HHMMSSFF"; 1 or 0. The
// buffer must hold kTimeCodeNormalSize characters; the sized form refuses a
// smaller buffer and leaves it untouched.
int NormalizeTimeCodeText(char* text, int mode);
int NormalizeTimeCodeText(char* text, std::size_t bufferSize, int mode);

// ",", ".", ":" and ";", in every mode.
bool IsTimeCodeSeparator(char c);
