#pragma once
// Where the encoder hands its stream for the live preview: the decoder switch implements it.
// The encoder calls it on the encoder thread and never while it holds its own lock.

#include <cstddef>

class CEncoder;

class IPreviewSink {
public:
    virtual ~IPreviewSink() = default;
    // Right after the encoder sends the driver its cue command.
    virtual void StartLivePreview(CEncoder* encoder) = 0;
    // One encoded buffer, in stream order; valid only for the call (copy what is kept). stream is
    // the buffer's stream index: 0 video (or the multiplex), 1 audio of an "A/V Split" pair.
    virtual void PlayBuffer(const void* data, int length, int stream) = 0;
    // When the driver reports that it stopped.
    virtual void Stop() = 0;
};
