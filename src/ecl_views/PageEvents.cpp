/*
 * Lets the operator force a sequence header or an I-frame for the current row. A click on either
 * box commits the row through the base class, which reads the boxes into the two members and those
 * into the record. The encoder hears of the flags in ApplyToEncoder, not on the click.
 */
#include "src/ecl_views/PageEvents.h"

#include "src/ecl_views/ParamWidgets.h"
#include "src/params/EncoderInterface.h"
#include "src/params/Registrations.h"
#include "src/params/SimpleTypes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

CPageEvents::CPageEvents(QWidget* parent)
    : CPageEcl(kTemplateId, parent),
      m_sequenceHeader(Named(new QCheckBox(QStringLiteral("Force Sequence Header")), IDC_FORCE_SEQUENCE_HEADER)),
      m_iFrame(Named(new QCheckBox(QStringLiteral("Force I-Frame")), IDC_FORCE_IFRAME))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    // The check boxes start without a parent; adding them to a group's layout gives them one, so
    // Qt deletes them with the page.
    auto* stream = new QGroupBox(QStringLiteral("Video Stream Event"));
    (new QVBoxLayout(stream))->addWidget(m_sequenceHeader);
    auto* picture = new QGroupBox(QStringLiteral("Picture Type Event"));
    (new QVBoxLayout(picture))->addWidget(m_iFrame);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(stream, 0, Qt::AlignTop);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addStretch();
    // Both boxes must already be in the same window for this to work, so it follows the layout
    // calls. Tab reaches the I-frame box first although it stands on the right.
    setTabOrder(m_iFrame, m_sequenceHeader);
    WatchButton(m_sequenceHeader, IDC_FORCE_SEQUENCE_HEADER);
    WatchButton(m_iFrame, IDC_FORCE_IFRAME);
    SetDefaults();
}

bool CPageEvents::DoDataExchange(bool save)
{
    PageExchange::Check(save, m_iFrame, m_bForceIFrame);
    PageExchange::Check(save, m_sequenceHeader, m_bForceSequenceHeader);
    // A check box has no value to refuse, so this page never keeps the sheet from leaving it.
    return true;
}

void CPageEvents::SetDefaults()
{
    m_bForceIFrame = 0;
    m_bForceSequenceHeader = 0;
}

void CPageEvents::RecordToPage(const ECLRECORD* record)
{
    m_bForceIFrame = record->nForceIFrame;
    m_bForceSequenceHeader = record->nForceSequenceHeader;
    EnableControls(record);
}

void CPageEvents::PageToRecord(ECLRECORD* record)
{
    record->nForceIFrame = m_bForceIFrame;
    record->nForceSequenceHeader = m_bForceSequenceHeader;
}

void CPageEvents::EnableControls(const ECLRECORD* record)
{
    try {
        EnableWith(m_sequenceHeader, [&](IParamControl* c) { CForceSequenceHeader::EnableControl(c, record); });
        EnableWith(m_iFrame, [&](IParamControl* c) { CForceIFrame::EnableControl(c, record); });
    } catch (...) {
    }
}

void CPageEvents::ApplyToEncoder()
{
    try {
        // Storing first brings the members up to date with the boxes. The result is not needed:
        // after a refused record check the members hold the previous record again, and those
        // values are sent.
        StoreRow(GetRow());
        IEncoderControl* encoder = GetPageEncoder();
        if (encoder == nullptr)
            return;
        encoder->SetForceSequenceHeader(m_bForceSequenceHeader);
        encoder->SetForceIFrame(m_bForceIFrame);
    } catch (...) {
    }
}
