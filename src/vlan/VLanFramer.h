#pragma once
// Cuts the bytes received from a V-LAN transmitter into frames.
//
// A text reply is everything up to and including a CR. A binary frame is ESC, type, length n,
// n data bytes and a CR. Frames are taken in place from a fixed buffer of 2000 bytes.

#include <cstddef>
#include <string>
#include <string_view>

class VLanFramer {
public:
    static constexpr std::size_t kBufferSize = 2000;
    // Frames of this size or more (including the CR) are discarded whole.
    static constexpr std::size_t kFrameCapacity = 260;
    static constexpr char ESC = 27;
    static constexpr char CR = 13;

    enum class Kind { None, Text, Binary, Discarded };
    struct Frame {
        Kind kind = Kind::None;
        // Text: the text before the CR. Binary: the whole frame without its final CR.
        std::string bytes;
        // The frame's size on the line, CR included (Text, Binary); bytes removed (Discarded).
        std::size_t size = 0;
        // Discarded: the bytes removed were (the start of) a text line rather than a binary frame.
        bool discardedText = false;
    };

    std::size_t Count() const { return m_count; }
    std::size_t Room() const { return kBufferSize - m_count; }
    // Where the next bytes go; Commit(n) after writing n <= Room() bytes there.
    char* WritePointer() { return m_buffer + m_count; }
    void Commit(std::size_t n) { m_count += n; }
    void Append(std::string_view bytes);
    void Clear() { m_count = 0; }

    // Takes the next frame, or discards malformed bytes (Kind::Discarded, already removed), or
    // reports that no complete frame is buffered (Kind::None).
    Frame Extract();

    // The size of the status record at the start of a status frame's data: 6 or 7 bytes (first
    // byte 0x20..0x3F; 7 when its sixth byte has 0x30 set), otherwise 2; 0 when the data ends
    // before the record does.
    static std::size_t StatusRecordLength(std::string_view data);

private:
    void Remove(std::size_t n);

    char m_buffer[kBufferSize];
    std::size_t m_count = 0;
};
