#pragma once
// What the viewer panel needs of the ECL panel: the clip list saved and closed for a batch, its
// path, the table a manual encode takes its record from, the panel's message window, and the
// encoder once it announces itself. The ECL panel implements it; the viewer finds it through the
// main frame, so neither panel's library depends on the other's.

#include "platform/win/WinTypes.h"

#include <string>

class CEncoder;
class IClipRecordSource;

class IEclPanelLink {
public:
    virtual ~IEclPanelLink() = default;
    // Saves the list and closes its file; false when the list was not saved.
    virtual bool SaveAndCloseEcl() = 0;
    virtual std::string GetEclFileName() const = 0;
    // Null while the panel has no table.
    virtual IClipRecordSource* GetClipRecordSource() = 0;
    virtual win::HWND GetMessageWindow() const = 0;
    // Null when the encoder has gone.
    virtual void SetEncoder(CEncoder* encoder) = 0;
};
