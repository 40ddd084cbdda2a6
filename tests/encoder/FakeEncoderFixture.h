#pragma once
// The encoder window against the scripted fake driver.

#include "EncoderHarness.h"
#include "FakeDriver.h"

#include "src/encoder/EncoderMessages.h"
#include "platform/driver/EncoderParamIds.h"
#include "src/encoder/EncodingFlags.h"

#include <algorithm>

class FakeEncoderTest : public EncoderFixture {
protected:
    void SetUp() override
    {
        EncoderFixture::SetUp();
        UseDriver(FakeDriver::ModulePath());
    }
    // Opened, with the open sequence's messages and reports forgotten.
    void OpenQuiet()
    {
        Open();
        ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_OBJECT).empty(); }));
        fake.ClearCalls();
        reports.Clear();
        boxes.Clear();
    }
    // The driver's log restricted to transport commands and error reports.
    std::vector<std::string> TransportLog() const
    {
        std::vector<std::string> out;
        for (const auto& s : fake.Log())
            if (s.rfind("CONTROL", 0) == 0 || s.rfind("REPORT", 0) == 0)
                out.push_back(s);
        return out;
    }
    static std::string Padded(std::string text)
    {
        text.resize(16, ' ');
        return text;
    }
    std::vector<std::uint8_t> Bytes(const char* text) const
    {
        return std::vector<std::uint8_t>(text, text + std::char_traits<char>::length(text));
    }

    FakeDriver fake;
};
