#pragma once
// A small host for the software board in tests: opens the driver through the driver layer with a
// window on the calling thread (which runs the event loop), writes every delivered buffer through
// CMpegOutput, releases each, and closes the files when the board reports stopped.

#include "platform/win/Window.h"
#include "src/encoder/EncoderDriver.h"
#include "src/encoder/MpegOutput.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class BoardHost : public IMultiplexerTypeSource {
public:
    BoardHost();
    ~BoardHost() override;

    bool Open();
    CEncoderDriver& Driver() { return m_driver; }
    CMpegOutput& Output() { return m_output; }

    void Set(std::initializer_list<std::pair<std::uint16_t, std::int32_t>> params);
    std::uint16_t State();
    // Runs the event loop until `done` holds; false when it did not within the bound.
    bool WaitUntil(const std::function<bool()>& done, int boundMs = 60000);

    win::HRESULT GetMultiplexerType(std::int32_t* type) override;

    std::vector<win::Message> notifications;
    int Count(std::uint32_t message, std::uintptr_t wParam = ~std::uintptr_t{0}) const;
    int buffersWritten = 0;
    int writeError = 0;

private:
    win::LRESULT OnMessage(const win::Message& msg);
    void Drain();

    win::Window m_window;
    CEncoderDriver m_driver;
    CMpegOutput m_output;
};
