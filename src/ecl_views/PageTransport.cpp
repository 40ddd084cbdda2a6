/*
 * Carries the transport settings between an ECL record, the page's member values, the widgets and
 * the encoder. RecordToPage fills the members, and DoDataExchange moves them to or from the
 * widgets. PageToRecord works on whatever the last exchange left in the members, while
 * ApplyToEncoder does its own exchange first. PIDs are kept as text in the members and become
 * numbers only in ReadPidText. The PID spins bypass the members and write straight into their
 * edits.
 */
#include "src/ecl_views/PageTransport.h"

#include "src/ecl_views/ParamWidgets.h"
#include "src/ecl_views/SpinButton.h"
#include "src/params/EncoderInterface.h"
#include "src/params/PidTypes.h"
#include "src/params/Registrations.h"
#include "src/params/SimpleTypes.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// At most the first 15 characters reach ParsePid; the rest of a longer text is ignored.
int ReadPidText(const QString& text)
{
    CPid pid;
    return pid.ParsePid(text.left(15).toStdString());
}

} // namespace

CPageTransport::CPageTransport(QWidget* parent)
    : CPageEcl(kTemplateId, parent),
      m_padding(Named(new QLineEdit, IDC_PADDING)), m_audio(Named(new QLineEdit, IDC_AUDIO_PID)),
      m_program(Named(new QLineEdit, IDC_PROGRAM_PID)), m_video(Named(new QLineEdit, IDC_VIDEO_PID)),
      m_patPmt(Named(new QLineEdit, IDC_PAT_PMT)), m_audioSpin(Named(new CSpinButton, IDC_AUDIO_SPIN)),
      m_programSpin(Named(new CSpinButton, IDC_PROGRAM_SPIN)), m_videoSpin(Named(new CSpinButton, IDC_VIDEO_SPIN))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    for (QLineEdit* edit : {m_padding, m_audio, m_program, m_video, m_patPmt})
        edit->setFixedWidth(64);
    auto* attributes = new QGroupBox(QStringLiteral("Attributes"));
    auto* grid = new QGridLayout(attributes);
    grid->addWidget(new QLabel(QStringLiteral("Program PID")), 0, 0);
    grid->addWidget(WithSpin(m_program, m_programSpin, false), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Video PID")), 1, 0);
    grid->addWidget(WithSpin(m_video, m_videoSpin, false), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Audio PID")), 2, 0);
    grid->addWidget(WithSpin(m_audio, m_audioSpin, false), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Padding Packets")), 0, 3);
    grid->addWidget(m_padding, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("PAT/PMT Interval")), 1, 3);
    grid->addWidget(m_patPmt, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Frames")), 1, 5);
    grid->setColumnMinimumWidth(2, 24);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(attributes, 0, Qt::AlignTop);
    layout->addStretch();

    for (CSpinButton* spin : {m_audioSpin, m_programSpin, m_videoSpin}) {
        spin->SetRange(CPid::kMinimum, CPid::kMaximum);
        // The spins have no buddy: the step is written into the edit as hexadecimal.
        QLineEdit* edit = spin == m_audioSpin ? m_audio : spin == m_programSpin ? m_program : m_video;
        // The handler copies the edit pointer, so it does not depend on the loop variable. A step
        // from 255 by 1 writes "0x100" if 256 is in range; a step past either end is held there by
        // FormatPidText.
        spin->SetDeltaHandler([edit](SpinDeltaNotification& n) { edit->setText(FormatPidText(n.iPos + n.iDelta)); });
    }

    // Each call links one pair, so the second widget of a call must be the first of the next to
    // keep the chain whole.
    setTabOrder(m_padding, m_audio);
    setTabOrder(m_audio, m_program);
    setTabOrder(m_program, m_video);
    setTabOrder(m_video, m_patPmt);
    WatchEdit(m_padding, IDC_PADDING);
    WatchEdit(m_audio, IDC_AUDIO_PID);
    WatchEdit(m_program, IDC_PROGRAM_PID);
    WatchEdit(m_video, IDC_VIDEO_PID);
    WatchEdit(m_patPmt, IDC_PAT_PMT);
    SetDefaults();
}

// The clamp comes before the conversion: 256, when in range, gives "0x100", and a value below
// kMinimum gives the text of kMinimum.
QString CPageTransport::FormatPidText(int pid)
{
    return QStringLiteral("0x") + QString::number(std::clamp(pid, CPid::kMinimum, CPid::kMaximum), 16);
}

bool CPageTransport::DoDataExchange(bool save)
{
    // A padding value that fails the exchange ends it here, so the PID texts and the interval are
    // not exchanged.
    if (!PageExchange::Int(save, m_padding, m_nPadding))
        return false;
    PageExchange::Text(save, m_audio, m_strAudioPid);
    PageExchange::Text(save, m_program, m_strProgramPid);
    PageExchange::Text(save, m_video, m_strVideoPid);
    return PageExchange::Int(save, m_patPmt, m_nPatPmt);
}

void CPageTransport::SetDefaults()
{
    m_nPadding = 0;
    m_strAudioPid.clear();
    m_strProgramPid.clear();
    m_strVideoPid.clear();
    m_nPatPmt = 0;
}

// Fills the members but does not write the edits; a later exchange shows them. The PIDs appear
// here as the record holds them, without the clamp of FormatPidText.
void CPageTransport::RecordToPage(const ECLRECORD* record)
{
    m_strAudioPid = QStringLiteral("0x") + QString::number(record->nPidAudio, 16);
    m_strProgramPid = QStringLiteral("0x") + QString::number(record->nPidProgram, 16);
    m_strVideoPid = QStringLiteral("0x") + QString::number(record->nPidVideo, 16);
    // The spins are positioned directly because the exchange does not cover them; without this the
    // next step would start from an old position.
    m_audioSpin->SetPos(record->nPidAudio);
    m_programSpin->SetPos(record->nPidProgram);
    m_videoSpin->SetPos(record->nPidVideo);
    m_nPadding = record->nInitialPaddingPackets;
    m_nPatPmt = record->nPatPmtInterval;
    EnableControls(record);
}

void CPageTransport::PageToRecord(ECLRECORD* record)
{
    record->nPidAudio = ReadPidText(m_strAudioPid);
    record->nPidProgram = ReadPidText(m_strProgramPid);
    record->nPidVideo = ReadPidText(m_strVideoPid);
    record->nInitialPaddingPackets = m_nPadding;
}

// RecordToPage calls this for each record it loads. An exception is swallowed, and the controls
// after the failing one then keep their previous state.
void CPageTransport::EnableControls(const ECLRECORD* record)
{
    try {
        EnableWith(m_patPmt, [&](IParamControl* c) { CPatPmtInterval::EnableControl(c, record); });
        EnableWith(m_padding, [&](IParamControl* c) { CPaddingPackets::EnableControl(c, record); });
        EnableWith(m_program, m_programSpin, [&](IParamControl* c) { CProgramPid::EnableControl(c, record); });
        EnableWith(m_video, m_videoSpin, [&](IParamControl* c) { CVideoPid::EnableControl(c, record); });
        EnableWith(m_audio, m_audioSpin, [&](IParamControl* c) { CAudioPid::EnableControl(c, record); });
    } catch (...) {
    }
}

// Null for an id that is not a PID edit, which is how OnPageCommand passes over the padding and
// interval edits.
QLineEdit* CPageTransport::PidEdit(int controlId) const
{
    switch (controlId) {
    case IDC_AUDIO_PID: return m_audio;
    case IDC_PROGRAM_PID: return m_program;
    case IDC_VIDEO_PID: return m_video;
    default: return nullptr;
    }
}

void CPageTransport::OnPageCommand(int code, int controlId)
{
    QLineEdit* edit = PidEdit(controlId);
    if (code != kEditKillFocus || edit == nullptr)
        return;
    CPid pid;
    // Rewrites the text in the PID format when the operator leaves the edit, not while typing, so
    // a half-typed number is left alone.
    edit->setText(QString::fromStdString(pid.FormatPidHex(edit->text().left(15).toStdString())));
}

void CPageTransport::ApplyToEncoder()
{
    try {
        // Nothing is sent and no edit is rewritten when the exchange fails.
        if (!UpdateData(true))
            return;
        // Each PID is read within its range and the edit then shows exactly what was sent.
        const int program = ReadPidText(m_strProgramPid);
        const int video = ReadPidText(m_strVideoPid);
        const int audio = ReadPidText(m_strAudioPid);
        m_strProgramPid = FormatPidText(program);
        m_strVideoPid = FormatPidText(video);
        m_strAudioPid = FormatPidText(audio);
        if (IEncoderControl* encoder = GetPageEncoder()) {
            encoder->SetAudioPid(audio);
            encoder->SetVideoPid(video);
            encoder->SetProgramPid(program);
            encoder->SetPaddingPackets(m_nPadding);
        }
        // Runs without an encoder too, so the edits are brought into the PID format either way.
        UpdateData(false);
    } catch (...) {
    }
}
