#pragma once
// One open instance of the software board: its parameters, its transport and the buffers it
// delivers, answering the driver messages of the encoder window.

#include "platform/board/BoardParams.h"
#include "platform/board/BoardPipeline.h"
#include "platform/board/BoardTestSettings.h"
#include "platform/board/BufferQueue.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace board {

// How the board reaches the host: the host's C entry for posting window messages.
using PostFn = int (*)(std::uint64_t hwnd, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam);

class BoardInstance {
public:
    BoardInstance(std::int32_t id, std::uint64_t notifyWindow, PostFn post);
    ~BoardInstance();
    BoardInstance(const BoardInstance&) = delete;
    BoardInstance& operator=(const BoardInstance&) = delete;

    std::int32_t Id() const { return m_id; }
    BufferQueue& Queue() { return m_queue; }
    BoardTestSettings& TestSettings() { return m_test; }

    std::int32_t Query(std::uint16_t subCode, std::intptr_t answer);
    std::int32_t Control(std::uint16_t subCode, const EncoderStartBlock* block);
    std::int32_t SetParam(std::uint16_t id, std::intptr_t value);
    std::int32_t GetParam(std::uint16_t id, std::intptr_t answer);
    DriverBufferDesc* NextBuffer() { return m_queue.Next(); }

private:
    std::int32_t Record(const EncoderStartBlock* block);
    std::int32_t Cue();
    std::uint16_t StateLocked() const;
    std::int32_t SegmentOf(const EncoderStartBlock* block, const EncodeSettings& s,
                           std::optional<Segment>* out) const;
    void Post(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

    const std::int32_t m_id;
    const std::uint64_t m_window;
    const PostFn m_post;
    BoardTestSettings m_test;
    BufferQueue m_queue;

    mutable std::mutex m_mutex;
    BoardParams m_params;
    EncodeSettings m_running; // the settings of the current pipeline
    std::unique_ptr<BoardPipeline> m_pipeline;
    bool m_stopRefused = false; // a refused stop leaves the board reporting it is flushing
};

} // namespace board
