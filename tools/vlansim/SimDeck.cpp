/*
 * Moves one deck's position along in real time and holds its transport state. The commands set
 * speed, status and the cue or range flags, and Advance later turns elapsed seconds into frames.
 * Most commands go through Stop first, which drops any earlier cue or range. Nothing here locks,
 * so the owner must serialise calls.
 */
#include "tools/vlansim/SimDeck.h"

#include <algorithm>
#include <cmath>

namespace vlansim {

SimDeck::SimDeck(int node, int fps, bool dropFrame, int startFrame)
    : m_node(node), m_fps(fps), m_dropFrame(dropFrame), m_position(startFrame) {}

void SimDeck::Advance(double seconds) {
    if (m_stalled || seconds <= 0)
        return;
    if (m_cueing) {
        // At 30 fps a 5 ms call winds 50 * 30 * 0.005 = 7.5 frames; a target within that step is
        // landed on exactly, never overshot.
        const double step = kWindSpeed * m_fps * seconds;
        const double remaining = m_cueTarget - m_position;
        if (std::fabs(remaining) <= step) {
            m_position = m_cueTarget;
            m_cueing = false;
            m_status = kPaused;
            m_speed = 0;
            if (m_rangePending) {
                m_rangePending = false;
                // Play leaves m_playToOut alone, so the flag outlives the call and stops the tape
                // at the out point.
                m_playToOut = true;
                Play();
            }
        } else {
            m_position += remaining > 0 ? step : -step;
        }
        return;
    }
    m_position += m_speed * m_fps * seconds;
    if (m_playToOut && m_position >= m_rangeOut) {
        m_position = m_rangeOut;
        m_playToOut = false;
        Pause();
    }
}

void SimDeck::Stop() {
    m_cueing = m_rangePending = m_playToOut = false;
    m_speed = 0;
    m_status = kStop;
}

void SimDeck::Play() {
    m_cueing = m_rangePending = false;
    m_speed = 1;
    m_status = kPlay;
}

void SimDeck::Pause() {
    m_cueing = m_rangePending = m_playToOut = false;
    m_speed = 0;
    // Drops the fraction of a frame, so a deck paused at 99.7 stands on 99.
    m_position = std::floor(m_position);
    m_status = kPaused;
}

void SimDeck::FastForward() {
    Stop();
    m_speed = kWindSpeed;
    m_status = kFastForward;
}

void SimDeck::Rewind() {
    Stop();
    m_speed = -kWindSpeed;
    m_status = kRewind;
}

void SimDeck::Eject() {
    Stop();
    m_status = kEjected;
}

void SimDeck::Shuttle(int n) {
    Stop();
    m_speed = 2.0 * n;
    m_status = n == 0 ? kPaused : kShuttling;
}

void SimDeck::VariableSpeed(int n) {
    Stop();
    m_speed = n / 10.0;
    m_status = kVariablePlay;
}

void SimDeck::Cue(int frame) {
    Stop();
    m_cueing = true;
    m_cueTarget = frame;
    m_status = kSearching;
}

void SimDeck::PlayRange(int in, int out) {
    // Cue clears the range flags through Stop, so they can be set only after it.
    Cue(in);
    m_rangePending = true;
    m_rangeOut = out;
}

void SimDeck::Step(int frames) {
    Stop();
    // A stalled deck still ends up paused, but its position does not move.
    if (!m_stalled)
        m_position = std::floor(m_position) + frames;
    m_status = kPaused;
}

void SimDeck::RollFrom(int frame) {
    Stop();
    m_position = frame;
    Play();
}

} // namespace vlansim
