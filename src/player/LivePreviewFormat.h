#pragma once
// What the live preview needs to know of the encoder, read by the caller from
// CEncoder::GetAudioPid, GetVideoPid, GetVideoFormat (driver parameter 0x20) and
// GetMultiplexerType before the decoder switch takes its lock.

struct LivePreviewFormat {
    int audioPid = 0;
    int videoPid = 0;
    int videoFormat = 0;     // 0 NTSC, 1 NTSC-Film, 2 PAL, 3 PAL-M
    int multiplexerType = 0; // 0 System, 1 Video CD, 2 A/V Split, 3 Video Only, 4 Audio Only,
                             // 5 Transport, 6 Program
};
