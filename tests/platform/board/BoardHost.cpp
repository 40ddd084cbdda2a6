/*
 * Plays the host of an encoder driver for tests: it opens the driver with its own window, records
 * each message that arrives and writes the fetched buffers to an output. Data-ready and stopped
 * messages both lead from OnMessage to Drain, while WaitUntil runs the Qt event loop until a
 * condition holds.
 */
#include "BoardHost.h"

#include "platform/driver/EncoderParamIds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

BoardHost::BoardHost() : m_window([this](const win::Message& m) { return OnMessage(m); }) {}

BoardHost::~BoardHost()
{
    m_driver.Close();
    m_output.Close();
}

bool BoardHost::Open()
{
    if (!m_driver.Open(CEncoderDriver::DriverFileName()))
        return false;
    if (m_driver.OpenInstance(m_window.Handle()) < 0)
        return false;
    std::uint16_t state = 0xFFFF;
    std::int32_t openValues[3] = {};
    return m_driver.CompleteOpen(&state, openValues) == ENC_DRIVER_STOPPED;
}

void BoardHost::Set(std::initializer_list<std::pair<std::uint16_t, std::int32_t>> params)
{
    for (const auto& [id, value] : params)
        m_driver.SetParam(id, value);
}

std::uint16_t BoardHost::State()
{
    // Preset because the query's result is ignored; if nothing is written, the caller gets 0xFFFF.
    std::uint16_t state = 0xFFFF;
    m_driver.QueryState(&state);
    return state;
}

win::HRESULT BoardHost::GetMultiplexerType(std::int32_t* type)
{
    return m_driver.GetParam(ENC_PARAM_MULTIPLEXER_TYPE, type) < 0 ? win::E_FAIL : 0;
}

bool BoardHost::WaitUntil(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one already met succeeds even with a bound of
    // 0.
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

int BoardHost::Count(std::uint32_t message, std::uintptr_t wParam) const
{
    int n = 0;
    // A wParam of all one bits matches every value.
    for (const auto& m : notifications)
        if (m.message == message && (wParam == ~std::uintptr_t{0} || m.wParam == wParam))
            ++n;
    return n;
}

void BoardHost::Drain()
{
    m_driver.FetchBuffers([this](const CEncoderDriver::Buffer& d) {
        // The first error is kept and ends the writing, yet later buffers are still counted.
        if (writeError == 0 && m_output.IsOpen())
            writeError = m_output.Write(d.data, d.length, d.streamIndex);
        ++buffersWritten;
        return true;
    });
}

win::LRESULT BoardHost::OnMessage(const win::Message& msg)
{
    notifications.push_back(msg);
    if (msg.message == ENC_NOTIFY_DATA_READY)
        Drain();
    if (msg.message == ENC_NOTIFY_TRANSPORT && msg.wParam == ENC_TRANSPORT_STOPPED) {
        // The remaining buffers must be drained before the output closes, since Drain skips a
        // closed output.
        Drain();
        m_output.Close();
        m_driver.Control(ENC_CTL_STOPPED_ACK);
    }
    return 0;
}
