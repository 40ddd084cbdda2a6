/*
 * Supplies in-memory replacements for the dialog controls, the encoder and the VTR node list, so
 * the parameter rules can run without windows or hardware. The control fakes keep what is done to
 * them in public fields, which a test sets up before the call and reads afterwards. The encoder
 * fake adds a log of calls in order and fields that choose its answers and refusals. Two helpers
 * hold the global encoding flags for a scope and give a ready-made record.
 */
#pragma once

#include "src/encoder/EncodingFlags.h"
#include "src/params/DefaultRecord.h"
#include "src/params/EncoderInterface.h"
#include "src/params/ParamControls.h"
#include "src/params/RecordText.h"
#include "src/params/VtrNodeList.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A control that remembers what the rules did to it.
class FakeControl : public IParamControl {
public:
    void Enable(bool enabled) override { this->enabled = enabled; }
    void SetCaption(std::string_view text) override { caption = std::string(text); }
    // Empty until Enable is first called, so a test can tell a control the rules left alone from
    // one they disabled.
    std::optional<bool> enabled;
    std::string caption;
};

class FakeCombo : public IParamCombo {
public:
    void Enable(bool enabled) override { this->enabled = enabled; }
    void SetCaption(std::string_view) override {}
    void ResetContent() override
    {
        entries.clear();
        selection = -1;
        ++resets;
    }
    int AddString(std::string_view text) override
    {
        entries.emplace_back(text);
        return static_cast<int>(entries.size()) - 1;
    }
    int FindStringPrefix(int startAfter, std::string_view prefix) const override
    {
        return Find(startAfter, [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    }
    int FindStringExact(int startAfter, std::string_view text) const override
    {
        return Find(startAfter, [&](const std::string& e) { return e == text; });
    }
    void SetCurSel(int index) override { selection = index; }

    std::optional<bool> enabled;
    std::vector<std::string> entries;
    int selection = -1;
    int resets = 0;

private:
    // Searches the entries after startAfter, wraps to the front and looks at startAfter itself
    // last. With three entries, -1 gives the order 0, 1, 2 and 1 gives 2, 0, 1. An empty list
    // skips the loop, so there is no remainder by zero. startAfter must not be below -1, since %
    // would then yield a negative index.
    template <typename Match>
    int Find(int startAfter, Match match) const
    {
        const int n = static_cast<int>(entries.size());
        for (int k = 1; k <= n; ++k) {
            const int i = (startAfter + k) % n;
            if (match(entries[static_cast<std::size_t>(i)]))
                return i;
        }
        return -1;
    }
};

class FakeSpin : public IParamSpin {
public:
    FakeSpin(int lower, int upper, int position) : lower(lower), upper(upper), position(position) {}
    void Enable(bool) override {}
    void SetCaption(std::string_view) override {}
    void SetRange(int l, int u) override
    {
        lower = l;
        upper = u;
    }
    void GetRange(int& l, int& u) const override
    {
        l = lower;
        u = upper;
    }
    int GetPos() const override { return position; }
    // Stored without clamping, so a test sees the exact value the rules passed, even one outside
    // the range.
    void SetPos(int p) override { position = p; }
    int lower;
    int upper;
    int position;
};

// Records every call as "Name=value" (getters and commands as "Name"), answers
// from its settings.
class RecordingEncoder : public IEncoderControl {
public:
    std::vector<std::string> calls;
    // Keys are bare setter names such as SetGopSize, without the value; setters not listed here
    // return 0.
    std::map<std::string, win::HRESULT> refuse; // setter name -> result
    win::HRESULT cueResult = 0;
    // All bits but the sign bit are set, so the fake offers each capability flag below it unless a
    // test says otherwise.
    std::optional<std::int32_t> capabilities = 0x7FFFFFFF; // nothing: the query is refused
    std::int32_t muxAnswer = 0;
    std::int32_t videoAnswer = 0;
    std::int32_t mpegAnswer = 0;
    win::HRESULT muxGetResult = 0;
    win::HRESULT videoGetResult = 0;
    int busy = 0;
    bool throwOnCapabilities = false;

    // Filters the log down to encoder settings, keeping order and values. SetWaiting starts with
    // Set but is a command, so it is left out to keep it from upsetting comparisons of the
    // settings sent.
    std::vector<std::string> Setters() const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("Set", 0) == 0 && c != "SetWaiting")
                out.push_back(c);
        return out;
    }

// Each setter logs itself before looking up its refusal, so a refused call still appears in calls.
// #name turns the setter's name into both the log text and the lookup key: SetGopSize(15) logs
// SetGopSize=15 and looks up SetGopSize.
#define KIV_FAKE_SETTER(name)                                                                                  \
    win::HRESULT name(std::int32_t value) override                                                             \
    {                                                                                                          \
        calls.push_back(std::string(#name) + "=" + std::to_string(value));                                    \
        auto it = refuse.find(#name);                                                                          \
        return it == refuse.end() ? 0 : it->second;                                                            \
    }
    KIV_FAKE_SETTER(SetAudioGainLeft)
    KIV_FAKE_SETTER(SetAudioGainRight)
    KIV_FAKE_SETTER(SetAudioAttenuation)
    KIV_FAKE_SETTER(SetAudioMode)
    KIV_FAKE_SETTER(SetAudioSampleRate)
    KIV_FAKE_SETTER(SetAudioBitrate)
    KIV_FAKE_SETTER(SetBrightness)
    KIV_FAKE_SETTER(SetContrast)
    KIV_FAKE_SETTER(SetHue)
    KIV_FAKE_SETTER(SetSaturation)
    KIV_FAKE_SETTER(SetYLevel)
    KIV_FAKE_SETTER(SetULevel)
    KIV_FAKE_SETTER(SetVLevel)
    KIV_FAKE_SETTER(SetRedAdjust)
    KIV_FAKE_SETTER(SetGreenAdjust)
    KIV_FAKE_SETTER(SetBlueAdjust)
    KIV_FAKE_SETTER(SetForceSequenceHeader)
    KIV_FAKE_SETTER(SetForceIFrame)
    KIV_FAKE_SETTER(SetVerticalFilter)
    KIV_FAKE_SETTER(SetHorizontalFilter)
    KIV_FAKE_SETTER(SetAutoSceneDetection)
    KIV_FAKE_SETTER(SetDetelecine)
    KIV_FAKE_SETTER(SetAlternateDctTable)
    KIV_FAKE_SETTER(SetMpegType)
    KIV_FAKE_SETTER(SetMultiplexerType)
    KIV_FAKE_SETTER(SetVideoBitrateType)
    KIV_FAKE_SETTER(SetMinQuant)
    KIV_FAKE_SETTER(SetPeakVideoBitrate)
    KIV_FAKE_SETTER(SetVideoBitrate)
    KIV_FAKE_SETTER(SetMuxBitrate)
    KIV_FAKE_SETTER(SetScrStart)
    KIV_FAKE_SETTER(SetVideoDelay)
    KIV_FAKE_SETTER(SetUseDropFrameTimecode)
    KIV_FAKE_SETTER(SetSystemHeaderInterval)
    KIV_FAKE_SETTER(SetAudioLock)
    KIV_FAKE_SETTER(SetVideoLock)
    KIV_FAKE_SETTER(SetCsps)
    KIV_FAKE_SETTER(SetCopyrightAudio)
    KIV_FAKE_SETTER(SetOriginal)
    KIV_FAKE_SETTER(SetSystemPackType)
    KIV_FAKE_SETTER(SetPacketSize)
    KIV_FAKE_SETTER(SetPackSize)
    KIV_FAKE_SETTER(SetPacksPerSecond)
    KIV_FAKE_SETTER(SetVideoPacketSize)
    KIV_FAKE_SETTER(SetAudioPacketSize)
    KIV_FAKE_SETTER(SetVbvSize)
    KIV_FAKE_SETTER(SetVbvInitial)
    KIV_FAKE_SETTER(SetPaddingPackets)
    KIV_FAKE_SETTER(SetProgramPid)
    KIV_FAKE_SETTER(SetVideoPid)
    KIV_FAKE_SETTER(SetAudioPid)
    KIV_FAKE_SETTER(SetVideoFormat)
    KIV_FAKE_SETTER(SetGopSize)
    KIV_FAKE_SETTER(SetIFrameDistance)
    KIV_FAKE_SETTER(SetReferenceDistance)
    KIV_FAKE_SETTER(SetAllGopsClosed)
    KIV_FAKE_SETTER(SetAnalogComponentType)
    KIV_FAKE_SETTER(SetInputSource)
    KIV_FAKE_SETTER(SetAutoColorDetection)
    KIV_FAKE_SETTER(SetRemoveSetupPedestal)
    KIV_FAKE_SETTER(SetAltNonIntraQuantizerMatrix)
    KIV_FAKE_SETTER(SetSyncStabilizer)
    KIV_FAKE_SETTER(SetWindowHorizontalOffset)
    KIV_FAKE_SETTER(SetWindowVerticalOffset)
    KIV_FAKE_SETTER(SetWindowHorizontalSize)
    KIV_FAKE_SETTER(SetWindowVerticalSize)
    KIV_FAKE_SETTER(SetMpeg2HorizontalResolution)
    KIV_FAKE_SETTER(SetSequenceHeaderInterval)
    KIV_FAKE_SETTER(SetVideoAspectRatio)
    KIV_FAKE_SETTER(SetTargetVideoBitrate)
    KIV_FAKE_SETTER(SetAutoFadeDetection)
    KIV_FAKE_SETTER(SetExternalFilterDelay)
    KIV_FAKE_SETTER(SetPesHeaders)
    KIV_FAKE_SETTER(SetPesEveryPicture)
    KIV_FAKE_SETTER(SetPesEverySequence)
    KIV_FAKE_SETTER(SetPesPtsDts)
    KIV_FAKE_SETTER(SetPcrTimingEvenOnly)
    KIV_FAKE_SETTER(SetCopyrightAudio2)
    KIV_FAKE_SETTER(SetCopyrightVideo)
#undef KIV_FAKE_SETTER

    win::HRESULT GetMuxBitrate(std::int32_t* answer) override
    {
        calls.push_back("GetMuxBitrate");
        // A refusal still writes to the answer, so code that uses the value without checking the
        // result shows up in a test.
        if (muxGetResult != 0) {
            *answer = -777; // what a refusing driver may leave behind
            return muxGetResult;
        }
        *answer = muxAnswer;
        return 0;
    }
    win::HRESULT GetVideoBitrate(std::int32_t* answer) override
    {
        calls.push_back("GetVideoBitrate");
        if (videoGetResult != 0) {
            *answer = -777;
            return videoGetResult;
        }
        *answer = videoAnswer;
        return 0;
    }
    win::HRESULT GetMpegType(std::int32_t* answer) override
    {
        calls.push_back("GetMpegType");
        *answer = mpegAnswer;
        return 0;
    }
    // Leaves no entry in calls. The throw comes before the answer is touched; an empty
    // capabilities gives an error code together with a meaningless value, which callers must
    // ignore.
    win::HRESULT GetCapabilities(std::int32_t* answer) override
    {
        if (throwOnCapabilities)
            throw std::runtime_error("capability query failed");
        if (!capabilities) {
            *answer = 0x12345; // garbage left by a refusal
            return win::E_UNEXPECTED;
        }
        *answer = *capabilities;
        return 0;
    }
    win::HRESULT Cue(int now) override
    {
        calls.push_back("Cue=" + std::to_string(now));
        return cueResult;
    }
    int SetWaiting() override
    {
        calls.push_back("SetWaiting");
        return 1;
    }
    int IsBusy() override { return busy; }
};

// Decks on the given nodes, looked up as the V-LAN link does.
class FakeVtrNodes : public IVtrNodeList {
public:
    explicit FakeVtrNodes(std::set<int> decks) : decks(std::move(decks)) {}
    bool IsVtrNode(int node) override { return node >= 1 && node <= 31 && decks.count(node) != 0; }
    // Takes the nearest deck above, else the node itself if it is a deck, else the nearest below,
    // else 1. There is no wrap-around: with decks 3 and 7, node 3 gives 7, node 7 stays at 7 and
    // node 9 gives 7; with no decks the answer is 1.
    int NextVtrNode(int node) override
    {
        auto above = decks.upper_bound(node);
        if (above != decks.end())
            return *above;
        if (IsVtrNode(node))
            return node;
        auto below = decks.lower_bound(node);
        return below != decks.begin() ? *std::prev(below) : 1;
    }
    // Mirrors NextVtrNode downwards: with decks 3 and 7, node 7 gives 3, node 3 stays at 3 and
    // node 1 gives 3.
    int PrevVtrNode(int node) override
    {
        auto below = decks.lower_bound(node);
        if (below != decks.begin())
            return *std::prev(below);
        if (IsVtrNode(node))
            return node;
        auto above = decks.upper_bound(node);
        return above != decks.end() ? *above : 1;
    }
    std::set<int> decks;
};

// Sets the encoding flags for one test and clears them afterwards.
struct EncodingFlagsScope {
    EncodingFlagsScope(bool encoding, bool batch)
    {
        g_bEncodingActive.store(encoding ? 1 : 0);
        g_bEclBatchActive.store(batch ? 1 : 0);
    }
    // Runs even when a failed ASSERT leaves the test early. It sets both flags to 0 instead of
    // restoring the old values, so an inner scope would also clear the flags of an outer one.
    ~EncodingFlagsScope()
    {
        g_bEclBatchActive.store(0);
        g_bEncodingActive.store(0);
    }
};

// Starts from the built-in values but replaces the clip name APPEND with Clip1; inline, because
// several test files may include this header.
inline ECLRECORD DefaultRecord()
{
    ECLRECORD record;
    FillDefaultRecord(&record);
    SetRecordText(record.szClipName, "Clip1");
    return record;
}
