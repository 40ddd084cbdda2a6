// CEncoder's reports to other windows, the window messages it handles beside the driver's
// notifications, and the edit keyboard's nudges.

#include "src/encoder/Encoder.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/DiskSpace.h"
#include "src/encoder/EncoderMessages.h"
#include "platform/driver/EncoderParamIds.h"

#include <cstdio>

namespace {

// The 30-frame count of the last reported time code, for pacing the reports.
std::atomic<std::int32_t> g_lastTimecodeCount{0};

// Stores the handle only when it names a live window. Otherwise the slot keeps its earlier
// registration and the caller gets 0.
int Register(std::atomic<win::HWND>& slot, win::HWND wnd)
{
    if (!win::IsWindow(wnd))
        return 0;
    slot.store(wnd);
    return 1;
}

} // namespace

int CEncoder::SetStateWnd(win::HWND wnd) { return Register(m_stateWnd, wnd); }
int CEncoder::SetOwnerWnd(win::HWND wnd) { return Register(m_ownerWnd, wnd); }
int CEncoder::SetPreviewWnd(win::HWND wnd) { return Register(m_previewWnd, wnd); }
int CEncoder::SetTimecodeWnd(win::HWND wnd) { return Register(m_timecodeWnd, wnd); }
int CEncoder::SetElapsedWnd(win::HWND wnd) { return Register(m_elapsedWnd, wnd); }
int CEncoder::SetFileNameWnd(win::HWND wnd) { return Register(m_fileNameWnd, wnd); }
int CEncoder::SetDiskSpaceWnd(win::HWND wnd) { return Register(m_diskSpaceWnd, wnd); }
int CEncoder::SetRateWnd(win::HWND wnd) { return Register(m_rateWnd, wnd); }

// Registers the window in two places: m_notifyWnd for the encoder itself and the owner window of
// m_output. A refused handle returns before the output is touched, so the two stay in agreement.
int CEncoder::SetNotifyWnd(win::HWND wnd)
{
    if (!Register(m_notifyWnd, wnd))
        return 0;
    std::lock_guard lock(m_outputLock);
    m_output.SetOwnerWnd(wnd);
    return 1;
}

// Reads the driver's time code, updates m_start, m_current and m_elapsed from it and posts frame
// counts to the two time displays. With no time code window registered it returns at once, before
// resetStart or clear can act on m_start.
void CEncoder::UpdateTimecode(bool force, bool resetStart, bool clear)
{
    const win::HWND display = m_timecodeWnd.load();
    if (!display)
        return;
    int current = 0, elapsed = 0;
    {
        // The lock covers both the driver query and the three time code members, and it is
        // released before anything is posted.
        std::lock_guard lock(m_lock);
        std::uint32_t packed = 0;
        if (!m_driver.HasInstance() || m_driver.QueryTimecode(&packed) < 0)
            return;
        // One byte per field, frames lowest and hours highest: 0x01020304 is 1 hour, 2 minutes, 3
        // seconds, frame 4.
        const int frames = static_cast<int>(packed & 0xFF);
        const int seconds = static_cast<int>((packed >> 8) & 0xFF);
        const int minutes = static_cast<int>((packed >> 16) & 0xFF);
        const int hours = static_cast<int>(packed >> 24);
        // Past this check each field has at most two digits, so the text built below takes 11
        // characters and fits its buffer.
        if (frames >= 30 || seconds >= 60 || minutes >= 60 || hours >= 24) {
            win::OutputDebugString("Encoder: the driver's time code is not a time code");
            return;
        }
        // Counts 30 frames to every second, with none dropped: 01:02:03.04 gives 108000 + 3600 +
        // 90 + 4 = 111694. This number only paces the reports; the posted values come from
        // CTimeCode.
        const std::int32_t count = hours * 108000 + minutes * 1800 + seconds * 30 + frames;
        if (force)
            g_lastTimecodeCount.store(0);
        // Unforced reports are at least 10 frames apart: after one at 111694 the next goes out at
        // 111704 or later. Any of the three flags bypasses this.
        if (!force && !resetStart && !clear && count - g_lastTimecodeCount.load() < 10)
            return;
        g_lastTimecodeCount.store(count);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", hours, minutes, seconds, frames);
        // Makes the present time code the new start, so the subtraction below measures elapsed
        // time from here.
        if (resetStart)
            m_start = CTimeCode(text, TIMECODE_MODE_DEFAULT);
        // Runs after the resetStart step, so clear wins when both are set. m_current and m_elapsed
        // keep their values, and the displays get the zeros that current and elapsed were
        // initialised with.
        if (clear) {
            m_start = CTimeCode(0, TIMECODE_MODE_DEFAULT);
        } else {
            m_current = CTimeCode(text, TIMECODE_MODE_DEFAULT);
            m_elapsed = m_current - m_start;
            current = m_current.GetFrames();
            elapsed = m_elapsed.GetFrames();
        }
    }
    const auto self = static_cast<win::LPARAM>(m_hwnd.load());
    win::PostMessage(display, WM_ENCODER_TIMECODE, static_cast<win::WPARAM>(current), self);
    if (const win::HWND e = m_elapsedWnd.load())
        win::PostMessage(e, WM_ENCODER_TIMECODE, static_cast<win::WPARAM>(elapsed), self);
}

void CEncoder::PostDiskSpace(win::LPARAM argument)
{
    const win::HWND wnd = m_diskSpaceWnd.load();
    if (!wnd)
        return;
    // The folder is copied out under the lock so that the disk query runs without holding up other
    // users of m_output.
    std::string folder;
    {
        std::lock_guard lock(m_outputLock);
        folder = m_output.GetDirectory();
    }
    const auto bytes = win::GetDiskFreeSpace(folder);
    if (!bytes)
        return;
    // Posted in whole units of 1048576 bytes, rounded down: 5000000000 free bytes arrive as 4768.
    // The caller's argument is passed through as lParam.
    win::PostMessage(wnd, WM_ENCODER_DISK_SPACE, static_cast<win::WPARAM>(*bytes / 1048576u),
                     argument);
}

void CEncoder::PostFileName()
{
    const win::HWND wnd = m_fileNameWnd.load();
    if (!wnd)
        return;
    std::optional<std::string> name;
    {
        std::lock_guard lock(m_outputLock);
        name = m_output.GetFirstFileName();
    }
    // The message is posted even when the output has no first file name; its payload is then an
    // empty std::any, not an empty string.
    std::any payload;
    if (name)
        payload = *name;
    win::PostMessage(wnd, WM_ENCODER_FILE_NAME, 0, static_cast<win::LPARAM>(m_hwnd.load()),
                     std::move(payload));
}

void CEncoder::PostMuxRate()
{
    const win::HWND wnd = m_rateWnd.load();
    if (!wnd)
        return;
    std::int32_t rate = 0;
    if (GetMuxBitrate(&rate) < 0)
        return;
    win::PostMessage(wnd, WM_ENCODER_MUX_RATE, static_cast<win::WPARAM>(rate),
                     static_cast<win::LPARAM>(m_hwnd.load()));
}

// Runs one board command under m_lock. Without a driver instance it returns E_UNEXPECTED. A
// negative driver result is reported and returned as it is; any other result becomes 0.
win::HRESULT CEncoder::BoardCommand(std::uint16_t command)
{
    std::lock_guard lock(m_lock);
    if (!m_driver.HasInstance())
        return win::E_UNEXPECTED;
    const std::int32_t r = m_driver.BoardCommand(command);
    if (r < 0) {
        m_driver.ReportError(r);
        return r;
    }
    return 0;
}

win::HRESULT CEncoder::BoardSetup() { return BoardCommand(ENC_BOARD_SETUP); }
win::HRESULT CEncoder::BoardCommand3() { return BoardCommand(ENC_BOARD_COMMAND_3); }

win::LRESULT CEncoder::OnCue() { return Cue(true); }
win::LRESULT CEncoder::OnStopRequest() { return Stop(); }
win::LRESULT CEncoder::OnPauseRequest() { return Pause(); }
win::LRESULT CEncoder::OnRecordRequest() { return Record(nullptr); }
win::LRESULT CEncoder::OnEncoderSetup() { return BoardSetup(); }
win::LRESULT CEncoder::OnBoardCommand3() { return BoardCommand3(); }

win::LRESULT CEncoder::OnSetPreview(win::WPARAM on)
{
    // exchange hands back the former setting, so a repeated message with the same value neither
    // restarts nor stops a running preview.
    const bool was = m_previewEnabled.exchange(on != 0);
    // During an encode the live preview follows the switch at once.
    IPreviewSink* sink = m_previewSink.load();
    if (sink && was != (on != 0) && IsActive()) {
        if (on)
            sink->StartLivePreview(this);
        else
            sink->Stop();
    }
    return 0;
}

win::LRESULT CEncoder::OnSetFileOutput(win::WPARAM on)
{
    m_fileOutputEnabled.store(on != 0);
    return 0;
}

win::LRESULT CEncoder::OnNewOutputStream(win::HWND owner)
{
    // The dialog and the overwrite question run with no lock held.
    std::optional<std::string> chosen;
    {
        // A scratch output carries a copy of the settings into the dialog, so m_outputLock is held
        // just for the copying.
        CMpegOutput settings;
        {
            std::lock_guard lock(m_outputLock);
            settings.CopySettingsFrom(m_output);
        }
        chosen = settings.ChooseOutputName(owner, this);
    }
    int r = 0;
    // OpenStaged signals success with 0, while this handler answers 1 for an opened output and 0
    // for a cancelled choice or a failed open.
    if (chosen)
        r = OpenStaged([&](CMpegOutput& out) { return out.Open(*chosen, this); }) == 0 ? 1 : 0;
    // Both displays are refreshed on every path, including after a cancelled dialog.
    PostDiskSpace(1);
    PostFileName();
    return r;
}

// Applies the whole block through the single setters. Their results are not looked at, so a
// refused value does not keep the later ones from being set, and the answer is 0 in either case.
win::LRESULT CEncoder::OnApplyVideoAdjust(const VideoAdjustBlock& block)
{
    const auto& v = block.value;
    using B = VideoAdjustBlock;
    SetBrightness(v[B::Brightness]);
    SetContrast(v[B::Contrast]);
    SetHue(v[B::Hue]);
    SetSaturation(v[B::Saturation]);
    SetYLevel(v[B::YLevel]);
    SetULevel(v[B::ULevel]);
    SetVLevel(v[B::VLevel]);
    SetRedAdjust(PackColorWord(v[B::RedPedestal], v[B::RedGain], v[B::RedGamma]));
    SetGreenAdjust(PackColorWord(v[B::GreenPedestal], v[B::GreenGain], v[B::GreenGamma]));
    SetBlueAdjust(PackColorWord(v[B::BluePedestal], v[B::BlueGain], v[B::BlueGamma]));
    // The sender's block came by value; the read-back keeps the driver and this encoder in step.
    VideoAdjustBlock back = block;
    GetVideoAdjustBlock(&back);
    return 0;
}

// Sets a filter, reads it back and posts the value read to the asking window. If the set is
// refused but the read works, that window still learns the value in force. The return value is the
// result of the set alone.
win::LRESULT CEncoder::AnswerFilter(std::uint16_t setId, std::int32_t value, win::HWND answer,
                                    win::UINT reply)
{
    const win::HRESULT r = SetParamAnyState(setId, value);
    std::int32_t back = value;
    // The predicate accepts every id. When the read fails, the requested value is restored, so
    // nothing the failed call left in back is posted.
    if (Access(false, setId, 0, &back, [](std::uint16_t) { return true; }) < 0)
        back = value;
    win::PostMessage(answer, reply, static_cast<win::WPARAM>(back),
                     static_cast<win::LPARAM>(m_hwnd.load()));
    return r;
}

win::LRESULT CEncoder::OnSetVerticalFilter(std::int32_t value, win::HWND answer)
{
    return AnswerFilter(ENC_PARAM_VERTICAL_FILTER, value, answer, WM_ENCODER_VERT_FILTER);
}

win::LRESULT CEncoder::OnSetHorizontalFilter(std::int32_t value, win::HWND answer)
{
    return AnswerFilter(ENC_PARAM_HORIZONTAL_FILTER, value, answer, WM_ENCODER_HORZ_FILTER);
}

// Moves one row of the colour adjustments by one step for red, green and blue together: row 0 is
// pedestal, 1 gain, 2 gamma. It returns 0 on every path, so the result does not tell whether
// anything changed.
int CEncoder::NudgeColorRow(int row, int step)
{
    if (row < 0 || row > 2)
        return 0;
    VideoAdjustBlock b;
    if (GetVideoAdjustBlock(&b) < 0)
        return 0;
    auto& v = b.value;
    for (int colour = 0; colour < 3; ++colour) {
        // Relies on the block keeping pedestal, gain and gamma adjacent for each colour, in the
        // order red, green, blue. Row 1 of colour 2 is offset 7, the blue gain. Each value stops
        // at -128 or 127 by itself, so a colour at its limit stays while the others move.
        std::int32_t& x = v[VideoAdjustBlock::RedPedestal + 3 * colour + row];
        if (step > 0 && x < 127)
            ++x;
        else if (step < 0 && x > -128)
            --x;
    }
    using B = VideoAdjustBlock;
    SetRedAdjust(PackColorWord(v[B::RedPedestal], v[B::RedGain], v[B::RedGamma]));
    SetGreenAdjust(PackColorWord(v[B::GreenPedestal], v[B::GreenGain], v[B::GreenGamma]));
    SetBlueAdjust(PackColorWord(v[B::BluePedestal], v[B::BlueGain], v[B::BlueGamma]));
    return 0;
}

int CEncoder::IncreaseColorRow(int row) { return NudgeColorRow(row, +1); }
int CEncoder::DecreaseColorRow(int row) { return NudgeColorRow(row, -1); }

// Filter 0 is the vertical one and 1 the horizontal. The present value is read first and moved by
// one; the answer is 1 whatever happens.
int CEncoder::NudgeFilter(int filter, int step)
{
    if (filter != 0 && filter != 1)
        return 1;
    const bool vertical = filter == 0;
    std::int32_t value = 0;
    if ((vertical ? GetVerticalFilter(&value) : GetHorizontalFilter(&value)) < 0)
        return 1;
    // Values run from 0 to 2 vertically and 0 to 6 horizontally. At either end nothing is sent: a
    // vertical filter at 2 ignores a further increase.
    const std::int32_t top = vertical ? 2 : 6;
    if (step > 0 && value < top)
        vertical ? SetVerticalFilter(value + 1) : SetHorizontalFilter(value + 1);
    else if (step < 0 && value > 0)
        vertical ? SetVerticalFilter(value - 1) : SetHorizontalFilter(value - 1);
    return 1;
}

int CEncoder::IncreaseFilter(int filter) { return NudgeFilter(filter, +1); }
int CEncoder::DecreaseFilter(int filter) { return NudgeFilter(filter, -1); }
