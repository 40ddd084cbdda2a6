#pragma once
// What the encoder window tests stand on: a thread hosting the encoder window (the encoder
// thread's stand-in), windows on another thread recording every report they receive (the
// displays and panels), a recording preview, and a fixture that points the registry at a driver.

#include "platform/win/NamedEvent.h"
#include "platform/win/ScriptedBoxes.h"
#include "src/encoder/Encoder.h"
#include "src/encoder/PreviewSink.h"
#include "tests/platform/win/LoopThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Report windows on a thread of their own: `main` takes every report but the elapsed time,
// which goes to `elapsed`.
class ReportLog {
public:
    ReportLog();
    ~ReportLog();
    win::HWND Main() const { return m_main; }
    win::HWND Elapsed() const { return m_elapsed; }

    std::vector<win::Message> Messages() const;
    std::vector<win::Message> Of(win::UINT message, win::HWND to = 0) const;
    // The state texts received, blanks kept.
    std::vector<std::string> StateTexts() const;
    std::string LastStateText() const;
    bool WaitFor(const std::function<bool()>& done, int boundMs = 20000) const;
    bool WaitForState(const std::string& text, int boundMs = 20000) const;
    void Clear();

private:
    win::LRESULT Record(const win::Message& msg);
    mutable std::mutex m_mutex;
    std::vector<win::Message> m_messages;
    std::unique_ptr<LoopThread> m_thread;
    std::unique_ptr<win::Window> m_elapsedWindow;
    win::HWND m_main = 0, m_elapsed = 0;
};

// Records what the encoder hands to the preview.
class RecordingPreview : public IPreviewSink {
public:
    void StartLivePreview(CEncoder* encoder) override;
    void PlayBuffer(const void* data, int length, int stream) override;
    void Stop() override;
    std::vector<std::string> Events() const; // "start", "buffer <n bytes>", "stop"
    std::vector<std::uint8_t> Bytes() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<std::uint8_t> m_bytes;
};

// The encoder window on a message thread of its own.
class EncoderHost {
public:
    explicit EncoderHost(CEncoder& encoder);
    ~EncoderHost();
    bool Create();
    void Destroy();
    // Runs fn on the encoder thread and waits for it.
    void Run(std::function<void()> fn);

private:
    CEncoder& m_encoder;
    LoopThread m_thread;
    bool m_created = false;
};

// A temporary folder, the registry pointed at a driver file, boxes scripted, named events reset.
class EncoderFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void UseDriver(const std::string& path);
    // Creates the encoder with every report window registered.
    void Open();
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    std::filesystem::path dir;
    win::ScriptedBoxes boxes;
    win::HANDLE errorEvent, readyEvent;
    ReportLog reports;
    RecordingPreview preview;
    CEncoder encoder;
    std::unique_ptr<EncoderHost> host;
};

std::vector<std::uint8_t> ReadFile(const std::string& path);
