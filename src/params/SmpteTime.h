#pragma once

#include <cstdint>
#include <string>

// Packed time code: hours in bits 24-31, minutes 16-23, seconds 8-15 and
// frames 0-7, each a plain unsigned byte (not BCD).

// Negative counts have no packed form and give 0 (00:00:00 frame 00). A rate
// that is not positive gives 0. Drop-frame counting applies only at 30.
std::uint32_t FramesToSmpte(int frames, int fps, int drop);

// The drop flag counts only at 30; at other rates it is ignored, so the two
// conversions stay inverse for every rate. Results beyond the int range are
// clamped to it.
int SmpteToFrames(std::uint32_t packed, int fps, int drop);

// Reads "HH:MM:SS?FF", "MM:SS.FF", "MM:SS,FF", "SS" and "HH:MM:SS"; seconds
// and minutes of 60 or more carry upwards. Never reads past the terminator.
std::uint32_t SmpteFromString(const char* text);

// "%02d:%02d:%02d.%02d", or with the drop flag "%02d:%02d:%02d,%02d".
std::string SmpteToString(std::uint32_t packed, int drop);
std::string FormatSmpte(std::uint32_t packed, int drop);

// The eight digits HHMMSSFF of FramesToSmpte's result, for either flag.
std::string FramesToSmpteDigits(int frames, int fps, int drop);

// One time code held as frame count, packed word and text together.
class CSmpteTime {
public:
    // Types: 0 = 30, 1 = 30 drop, 2 = 25, 3 = 24, 4 = 24 with the drop
    // separator. An unknown type is taken as 0.
    explicit CSmpteTime(int type = 0);

    int SetFrames(int frames);
    void SetString(const char* text);

    void GetPacked(std::uint32_t* out) const { *out = m_nPacked; }
    int GetFrames() const { return m_nFrames; }
    const std::string& GetText() const { return m_szText; }
    int GetType() const { return m_nType; }
    int GetFps() const { return m_nFps; }
    int IsDrop() const { return m_bDrop; }

private:
    // A string, since fields of 100 or more make the text longer than 11.
    std::string m_szText;
    std::int32_t m_nFrames = 0;
    std::uint32_t m_nPacked = 0;
    std::int32_t m_nType = 0;
    std::int32_t m_bDrop = 0;
    std::int32_t m_nFps = 30;
};
