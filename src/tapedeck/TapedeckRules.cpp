/*
 * Turns raw numbers from the deck, knob, slider and profile into values the tape-deck panel can
 * use, without keeping state. Input out of range falls back to a fixed result: the first status
 * text, shuttle speed 0, port 2 or speed 96.
 */
#include "src/tapedeck/TapedeckRules.h"

namespace tapedeck {

const char* VtrStatusText(int code)
{
    static const char* const kTexts[] = {
        "UNKNOWN STATUS", "POWER OFF", "STOP", "THREADING", "UNTHREADING", "WAIT", "PLAY",
        "PAUSED", "under KNOB control", "SHUTTLING", "CRUISE mode", "BRAKING (in SEARCH)",
        "SEARCHING", "FAST FWD", "REWIND", "READY for edit", "EDITING", "LOCAL", "EJECTED",
        "RECORDING", "VARIABLE PLAY", "CALIBRATING", "REHEARSING", "REVIEWING", "TONE detected",
        "OFF LINE", "COMMUNICATION ERROR", "paused at IN POINT", "paused at OUT POINT",
    };
    constexpr int count = static_cast<int>(sizeof kTexts / sizeof kTexts[0]);
    return code >= 0 && code < count ? kTexts[code] : kTexts[0];
}

std::string StatusDisplayText(int code)
{
    // The status display is laid out for twelve characters, so COMMUNICATION ERROR is cut to
    // COMMUNICATIO.
    return std::string(VtrStatusText(code)).substr(0, 12);
}

ShuttleAction ShuttleForPosition(int p)
{
    if (p < 0 || p > 100)
        return {ShuttleAction::Shuttle, 0};
    if (p <= 2)
        return {ShuttleAction::Rewind, 0};
    if (p >= 99)
        return {ShuttleAction::FastForward, 0};
    if (p <= 5)
        return {ShuttleAction::Shuttle, -9};
    // Bands of five positions run from -8 to -2: position 20 gives (20 - 6) / 5 = 2, hence -6.
    if (p <= 40)
        return {ShuttleAction::Shuttle, -(8 - (p - 6) / 5)};
    if (p <= 44)
        return {ShuttleAction::Shuttle, -1};
    if (p <= 55)
        return {ShuttleAction::Shuttle, 0};
    if (p <= 95)
        return {ShuttleAction::Shuttle, 1 + (p - 56) / 5};
    return {ShuttleAction::Shuttle, 9};
}

int KnobSpeed(std::uintptr_t value)
{
    // The low byte is read as signed, so 0xF0 becomes -16.
    return static_cast<signed char>(static_cast<unsigned char>(value & 0xFF));
}

int PortFromProfile(int port)
{
    return port >= 1 && port <= 4 ? port : 2;
}

int SpeedFromProfile(int baud)
{
    const int speed = baud / 100;
    return speed == 96 || speed == 384 ? speed : 96;
}

std::string DisplayText(const CTimeCode& tc)
{
    char text[kTimeCodeTextSize] = {};
    tc.Format(text);
    std::string shown(text);
    // Index 9 becomes index 8 once the leading character is dropped, the last separator in
    // 00:00:00:00.
    if (shown.size() > 9)
        shown[9] = ':';
    return shown.empty() ? shown : shown.substr(1);
}

} // namespace tapedeck
