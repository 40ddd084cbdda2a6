#pragma once
// An LED display for SMPTE time codes HH:MM:SS:FF: typed digits are held to their place, and the
// encoder's time-code message shows a frame count.

#include "src/controls/Lcd.h"

class CLcdSmpte : public CLcd {
    Q_OBJECT
public:
    using CLcd::CLcd;

    // Only digits that fit their place are taken (and Backspace and Enter).
    bool IsRejectedChar(char c) override;
    // May digit d be typed at this column? May correct the next digit to keep the time valid.
    virtual bool ValidateDigit(int column, int digit);

    // The text a frame count shows as: no leading blank, ":" before the frames in every mode.
    static std::string TimeCodeText(int frames);

protected:
    win::LRESULT OnMessage(const win::Message& msg) override;
};
