/*
 * Moves the row's comment between the record's Latin-1 bytes, m_strComments and the edit, and
 * commits it through the base class when the edit loses the focus.
 */
#include "src/ecl_views/PageComments.h"

#include "src/ecl_views/ParamWidgets.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/RecordText.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CPageComments::CPageComments(QWidget* parent)
    : CPageEcl(kTemplateId, parent), m_edit(Named(new QPlainTextEdit(this), IDC_COMMENTS))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    // Without this, Tab would type a tab character instead of moving to the next control.
    m_edit->setTabChangesFocus(true);
    m_edit->installEventFilter(this);
    SetDefaults();
}

bool CPageComments::eventFilter(QObject* watched, QEvent* event)
{
    // WatchEdit takes a QLineEdit, so this page raises the notification for its multi-line edit
    // itself. Opening a popup, such as the context menu, does not count as leaving the edit.
    if (watched == m_edit && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        OnCommand(kEditKillFocus, IDC_COMMENTS);
    return CPageEcl::eventFilter(watched, event);
}

bool CPageComments::DoDataExchange(bool save)
{
    return PageExchange::Text(save, m_edit, m_strComments, kMaxChars);
}

void CPageComments::SetDefaults()
{
    m_strComments.clear();
}

void CPageComments::RecordToPage(const ECLRECORD* record)
{
    // The length goes along with the pointer because a string view need not end in a zero.
    const std::string_view text = RecordText(record->szComments);
    m_strComments = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    EnableControls(record);
}

void CPageComments::PageToRecord(ECLRECORD* record)
{
    // At most 255 characters, then zeros to the end of the field.
    SetRecordText(record->szComments, m_strComments.toLatin1().toStdString());
}

void CPageComments::EnableControls(const ECLRECORD* record)
{
    try {
        EnableWith(m_edit, [&](IParamControl* c) { CComments::EnableControl(c, record); });
    } catch (...) {
    }
}
