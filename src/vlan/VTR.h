#pragma once
// A tape deck on the V-LAN: its status and position, marks, roll settings, transport commands,
// cueing, and the deck events "VTR QUED", "VTR ERROR", "VTR STOPPED PLAYING" and
// "VTR LOCATION CHANGED".

#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/TimeCode.h"
#include "src/vlan/VLanNode.h"

#include "platform/win/NamedEvent.h"

#include <string>

class VTR : public VLanNode {
public:
    static constexpr int kStatusUnknown = 0;
    static constexpr int kStatusPlay = 6;
    static constexpr int kStatusPaused = 7;
    static constexpr int kStatusOffLine = 25;
    // A cue whose position stays put for longer than this has stalled.
    static constexpr std::uint64_t kStallMs = 5000;
    static constexpr std::uint64_t kStepRepeatMs = 400;

    explicit VTR(int node);
    // Waits for a dispatch to the deck in progress and leaves the node table before anything of
    // the deck goes (see VLanNode); a class derived from VTR calls Detach() first in its own.
    ~VTR() override;

    int SetIndex(int node) override;
    int OnReply(int code, std::string_view data, std::uint64_t time) override;
    void Poll() override;
    void Reset() override;

    int GetStatus() const;
    CTimeCode GetTimeCode() const;
    CTimeCode GetInPoint() const;
    CTimeCode GetOutPoint() const;
    CTimeCode GetDuration() const;
    CTimeCode GetPreroll() const;
    CTimeCode GetPostroll() const;
    int GetSeekAccuracy() const;
    int GetForwardStep() const;
    int GetReverseStep() const;
    int GetSmpteMode() const;
    int GetRole() const;
    int GetShuttleSpeed() const;
    int GetUpperLimit() const;
    int GetLowerLimit() const;
    bool AreMarksSet() const;
    std::string GetName() const;
    void CopyName(char* buffer, std::size_t size) const;

    void SetPreroll(const CTimeCode& tc);
    void SetPostroll(const CTimeCode& tc);
    void SetSeekAccuracy(int frames);
    void SetForwardStep(int frames);
    void SetReverseStep(int frames);
    void SetSmpteMode(int mode);
    void SetName(const std::string& name);
    int SetRole(int role);

    int Stop();
    int Play();
    int Pause();
    int FastForward();
    int Rewind();
    int Eject();
    int Shuttle(int speed);
    int VariableSpeed(int speed);
    int PlayRange(const CTimeCode& in, const CTimeCode& out);
    int Goto(const CTimeCode& tc);
    int StepForward();
    int StepReverse();
    int SetInPoint(const CTimeCode& tc);
    int SetOutPoint(const CTimeCode& tc);
    // The position an edit keyboard's key carried: the frame count in the deck's own mode rules.
    void SetKeyPosition(int frames, bool dropFrame);
    // Sends the further steps of StepForward / StepReverse, one per 400 ms.
    void RepeatSteps();

private:
    friend class VLanManager;

    int Transport(const std::string& text);
    void HandleStatusRecord(std::string_view record);
    void HandleTextStatus(std::string_view reply);
    bool ParsePosition(std::string_view text, CTimeCode& out) const;
    int PositionModeFor(int deckMode) const;
    void ResetDeck();

    CTimeCode m_position;
    CTimeCode m_inPoint;
    CTimeCode m_outPoint;
    CTimeCode m_duration;
    CTimeCode m_cueTarget;
    CTimeCode m_lastMoving;
    CTimeCode m_preroll;
    CTimeCode m_postroll;
    int m_status = kStatusUnknown;
    int m_previousStatus = kStatusUnknown;
    int m_timecodeKind = 1;
    int m_baseMode = 0;
    int m_deckMode = 0;
    int m_smpteMode = 0;
    int m_valueA = 0;
    int m_valueB = 0;
    short m_valueC = 0;
    int m_upperLimit;
    int m_lowerLimit;
    int m_shuttleSpeed = 0;
    int m_seekAccuracy = 1;
    int m_forwardStep = 1;
    int m_reverseStep = 1;
    int m_forwardStepsLeft = 0;
    int m_reverseStepsLeft = 0;
    std::uint64_t m_lastStepTime = 0;
    bool m_flagA = false;
    bool m_flagC = false;
    bool m_flagD = false;
    bool m_marksSet = false;
    bool m_firstStatus = false;
    bool m_cueing = false;
    std::uint64_t m_cueMoveTime = 0;
    int m_role = 3;
    std::string m_name;
    std::string m_statusPollText;
    win::HANDLE m_cuedEvent;
    win::HANDLE m_errorEvent;
    win::HANDLE m_stoppedPlayingEvent;
    win::HANDLE m_locationEvent;
};
