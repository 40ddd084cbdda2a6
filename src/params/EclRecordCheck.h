#pragma once

#include "platform/win/WinTypes.h"
#include "src/params/EclRecord.h"

#include <string>

class IEncoderControl;
class IVtrNodeList;

// Keeps a record consistent after one edit: finds the field the edit changed
// and corrects it and the fields that depend on it. It never refuses an edit.
class CEclRecordCheck {
public:
    CEclRecordCheck() = default;

    // Corrects edited in place against previous and returns 1. encoder is the
    // pages' encoder and link the V-LAN deck list; either may be absent.
    int Reconcile(ECLRECORD* edited, const ECLRECORD* previous, IEncoderControl* encoder, IVtrNodeList* link);

    // The error text under the error caption, with the error icon.
    void ShowError() const;

    win::HWND m_hOwner = 0;
    std::string m_strError;
    std::string m_strCaption;

private:
    static void ReconcileClipName(ECLRECORD* edited, const ECLRECORD* previous);
};
