#pragma once
// One simulated tape deck: a transport that moves its time code in real time.

#include <cstdint>

namespace vlansim {

class SimDeck {
public:
    // Deck status codes as the deck reports them (the status byte less 0x80).
    enum Status {
        kStop = 2, kPlay = 6, kPaused = 7, kShuttling = 9, kSearching = 12, kFastForward = 13,
        kRewind = 14, kEjected = 18, kVariablePlay = 20
    };
    // Winding and cueing run at this many times play speed.
    static constexpr double kWindSpeed = 50.0;

    SimDeck(int node = 0, int fps = 30, bool dropFrame = false, int startFrame = 0);

    int Node() const { return m_node; }
    int Fps() const { return m_fps; }
    bool DropFrame() const { return m_dropFrame; }
    int Position() const { return static_cast<int>(m_position); }
    int Status() const { return m_status; }
    bool IsCueing() const { return m_cueing; }
    bool IsStalled() const { return m_stalled; }

    // Moves the transport on by `seconds` of real time.
    void Advance(double seconds);

    void Stop();
    void Play();
    void Pause();
    void FastForward();
    void Rewind();
    void Eject();
    void Shuttle(int n);
    void VariableSpeed(int n);
    // Winds to the frame and pauses there.
    void Cue(int frame);
    // Cues to `in`, then plays and pauses at `out`.
    void PlayRange(int in, int out);
    void Step(int frames);
    // Playing from `frame` now, at play speed (an edit roll).
    void RollFrom(int frame);
    // A stalled transport keeps its status but its time code stops.
    void SetStalled(bool stalled) { m_stalled = stalled; }

    int inPoint = 0;
    int outPoint = 0;
    int timecodeKind = 1;

private:
    int m_node;
    int m_fps;
    bool m_dropFrame;
    double m_position;
    int m_status = kStop;
    double m_speed = 0; // times play speed
    bool m_cueing = false;
    int m_cueTarget = 0;
    bool m_rangePending = false;
    bool m_playToOut = false;
    int m_rangeOut = 0;
    bool m_stalled = false;
};

} // namespace vlansim
