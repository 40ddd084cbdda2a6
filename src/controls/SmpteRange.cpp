/*
 * Recomputes the dependent edits after a typed change, once all three are set. An in or out typed
 * past the other drags it along, leaving a zero duration; a typed duration keeps in and moves out.
 * SetTimeCode does not call back here, so there is no recursion.
 */
#include "src/controls/SmpteRange.h"

#include "src/controls/SmpteWnd.h"

void CSmpteRange::OnEditChanged(CSmpteWnd* edit)
{
    if (!m_in || !m_out || !m_duration || !edit)
        return;
    CTimeCode in = m_in->GetTimeCode();
    CTimeCode out = m_out->GetTimeCode();
    if (edit == m_in) {
        if (out < in) {
            out = in;
            m_out->SetTimeCode(out);
        }
        m_duration->SetTimeCode(out - in);
    } else if (edit == m_out) {
        if (out < in) {
            in = out;
            m_in->SetTimeCode(in);
        }
        m_duration->SetTimeCode(out - in);
    } else if (edit == m_duration) {
        m_out->SetTimeCode(in + m_duration->GetTimeCode());
    }
}
