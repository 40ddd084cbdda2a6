/*
 * Builds the system layer page and carries its values between controls, members, record and
 * encoder. Most of the work runs off m_members, a table that pairs each control with the int
 * behind it: the constructor uses it for tab order and change watching, DoDataExchange for moving
 * values, and SetDefaults for clearing them. RecordToPage, PageToRecord and ApplyToEncoder name
 * the fields one by one instead, so a new setting needs a table row and an entry in each of those
 * that should carry it. Enabling rules come from the parameter classes, and controls are found
 * again by id through Box and Edit.
 */
#include "src/ecl_views/PageSystemLayer.h"

#include "src/ecl_views/ParamWidgets.h"
#include "src/ecl_views/SpinButton.h"
#include "src/params/EncoderInterface.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/Registrations.h"
#include "src/params/SimpleTypes.h"
#include "src/params/StreamTypes.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The check boxes and edits are local variables here; afterwards they are reached through
// m_members or by id, while the radio buttons and spin buttons have members of their own.
CPageSystemLayer::CPageSystemLayer(QWidget* parent)
    : CPageEcl(kTemplateId, parent),
      m_packType(MakeRadios(this, {{IDC_FIXED, "Fixed"}, {IDC_VARIABLE, "Variable"}})),
      m_scrSpin(Named(new CSpinButton, IDC_SCR_SPIN)), m_headerSpin(Named(new CSpinButton, IDC_HEADER_SPIN)),
      m_delaySpin(Named(new CSpinButton, IDC_VIDEO_DELAY_SPIN))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    // Named attaches the id that Box and Edit later search for, so a control created without it
    // could not be found by EnableControls.
    auto check = [this](int id, const char* caption) { return Named(new QCheckBox(QString::fromUtf8(caption), this), id); };
    auto edit = [this](int id) {
        auto* e = Named(new QLineEdit(this), id);
        e->setFixedWidth(62);
        return e;
    };
    QCheckBox* audioLock = check(IDC_AUDIO_LOCK, "Audio Lock");
    QLineEdit* audioPacket = edit(IDC_AUDIO_PACKET_SIZE);
    QCheckBox* copyrightVideo = check(IDC_COPYRIGHT_VIDEO, "Copyright Video");
    QCheckBox* csps = check(IDC_CSPS, "CSPS");
    QLineEdit* packetSize = edit(IDC_PACKET_SIZE);
    QCheckBox* original = check(IDC_ORIGINAL, "Original");
    QLineEdit* packetsPerPack = edit(IDC_PACKETS_PER_PACK);
    QLineEdit* packsPerSecond = edit(IDC_PACKS_PER_SECOND);
    QLineEdit* scr = edit(IDC_SCR_START);
    QLineEdit* header = edit(IDC_HEADER_INTERVAL);
    QLineEdit* delay = edit(IDC_VIDEO_DELAY);
    QCheckBox* videoLock = check(IDC_VIDEO_LOCK, "Video Lock");
    QLineEdit* videoPacket = edit(IDC_VIDEO_PACKET_SIZE);
    QLineEdit* vbvInitial = edit(IDC_VBV_INITIAL);
    QLineEdit* vbvSize = edit(IDC_VBV_SIZE);
    QCheckBox* copyrightAudio = check(IDC_COPYRIGHT_AUDIO, "Copyright Audio");
    QCheckBox* pesPicture = check(IDC_PES_PICTURE, "Every Picture");
    QCheckBox* pesSequence = check(IDC_PES_SEQUENCE, "Every Sequence");
    QCheckBox* pesHeaders = check(IDC_PES_HEADERS, "PES Headers");
    QCheckBox* ptsDts = check(IDC_PTS_DTS, "PTS/DTS in Header");
    QCheckBox* pcrEven = check(IDC_PCR_EVEN, "PCR Timing Even Only");
    QCheckBox* dropFrame = check(IDC_DROP_FRAME, "Use Drop Frame Timecodes");

    // Each row ties a control to the address of its member. The row with a null control stands for
    // the Fixed/Variable radio pair, which has two buttons but one value. Row order matters: it
    // sets both the tab order and the order of exchange, and so which values are already stored
    // when a bad number stops the exchange.
    m_members = {{audioLock, &m_bAudioLock},         {audioPacket, &m_nAudioPacketSize},
                 {copyrightVideo, &m_bCopyrightVideo}, {csps, &m_bCsps},
                 {packetSize, &m_nPacketSize},       {original, &m_bOriginal},
                 {nullptr, &m_nPackType},            {packetsPerPack, &m_nPacketsPerPack},
                 {packsPerSecond, &m_nPacksPerSecond}, {scr, &m_nScrStart},
                 {header, &m_nHeaderInterval},       {delay, &m_nVideoDelay},
                 {videoLock, &m_bVideoLock},         {videoPacket, &m_nVideoPacketSize},
                 {vbvInitial, &m_nVbvInitial},       {vbvSize, &m_nVbvSize},
                 {copyrightAudio, &m_bCopyrightAudio}, {pesPicture, &m_bPesEveryPicture},
                 {pesSequence, &m_bPesEverySequence}, {pesHeaders, &m_bPesHeaders},
                 {ptsDts, &m_bPtsDts},               {pcrEven, &m_bPcrEvenOnly},
                 {dropFrame, &m_bDropFrame}};

    // The same recipe serves the timing, structure and verifier boxes: the layout installs itself
    // on the box and then gets the shared tight spacing.
    auto form = [](QGroupBox* box) {
        auto* f = new QFormLayout(box);
        TightGroupLayout(f);
        return f;
    };
    auto* timing = new QGroupBox(QStringLiteral("A/V Synchronization and Timing"));
    QFormLayout* t = form(timing);
    t->addRow(QStringLiteral("SCR Start"), WithSpin(scr, m_scrSpin));
    t->addRow(QStringLiteral("Video Delay"), WithSpin(delay, m_delaySpin));
    t->addRow(audioLock);
    t->addRow(videoLock);
    t->addRow(dropFrame);

    auto* interval = new QGroupBox(QStringLiteral("System Header Interval"));
    auto* i = new QHBoxLayout(interval);
    TightGroupLayout(i);
    i->addWidget(new QLabel(QStringLiteral("Every")));
    i->addWidget(WithSpin(header, m_headerSpin));
    i->addWidget(new QLabel(QStringLiteral("Packs")));
    i->addStretch();

    QGroupBox* flags = MakeGroup("Flags", {csps, original, copyrightAudio, copyrightVideo});

    auto* structure = new QGroupBox(QStringLiteral("Pack/Packet Structure"));
    QFormLayout* s = form(structure);
    // The two buttons go into a plain container so that they share a single form row.
    auto* packType = new QWidget;
    auto* p = new QHBoxLayout(packType);
    p->setContentsMargins(0, 0, 0, 0);
    p->addWidget(m_packType[0]);
    p->addWidget(m_packType[1]);
    s->addRow(packType);
    s->addRow(QStringLiteral("Packet Size"), packetSize);
    s->addRow(QStringLiteral("Packets per Pack"), packetsPerPack);
    s->addRow(QStringLiteral("Packs per Second"), packsPerSecond);
    s->addRow(QStringLiteral("Video Packet Size"), videoPacket);
    s->addRow(QStringLiteral("Audio Packet Size"), audioPacket);

    auto* vbv = new QGroupBox(QStringLiteral("Video Buffer Verifier"));
    QFormLayout* v = form(vbv);
    v->addRow(QStringLiteral("VBV  Size"), vbvSize);
    v->addRow(QStringLiteral("VBV Initial"), vbvInitial);

    QGroupBox* pes = MakeGroup("PES Parameters", {pesHeaders, pesPicture, pesSequence, ptsDts, pcrEven});

    // Four columns, each no taller than the page.
    auto* layout = new QHBoxLayout(this);
    TightPageLayout(layout);
    layout->addLayout(MakeColumn({timing, interval}));
    layout->addLayout(MakeColumn({structure}));
    layout->addLayout(MakeColumn({vbv, flags}));
    layout->addLayout(MakeColumn({pes}));
    layout->addStretch();

    // These limits belong to the spin buttons; DoDataExchange passes no range of its own for the
    // edits.
    m_scrSpin->SetRange(0, 999999);
    m_headerSpin->SetRange(0, 9999);
    m_delaySpin->SetRange(0, 999);

    // Links each widget to the one before it, carrying the last widget over from row to row. The
    // null row expands into both radio buttons, so the chain there runs Original, Fixed, Variable,
    // Packets per Pack. The first widget has no predecessor and is just remembered.
    QWidget* previous = nullptr;
    for (const Member& m : m_members) {
        std::vector<QWidget*> chain = m.control != nullptr ? std::vector<QWidget*>{m.control} : Widgets(m_packType);
        for (QWidget* w : chain) {
            if (previous != nullptr)
                setTabOrder(previous, w);
            previous = w;
        }
        // qobject_cast returns null for a null pointer, so the radio row matches neither test; its
        // buttons are watched by the loop that follows.
        if (auto* box = qobject_cast<QCheckBox*>(m.control))
            WatchButton(box, box->objectName().toInt());
        else if (auto* line = qobject_cast<QLineEdit*>(m.control))
            WatchEdit(line, line->objectName().toInt());
    }
    for (QAbstractButton* b : m_packType)
        WatchButton(b, b->objectName().toInt());
    SetDefaults();
}

QCheckBox* CPageSystemLayer::Box(int id)
{
    // The search covers children at any depth, which is needed because the layouts move the
    // controls into group boxes. The type must match too: the id of an edit yields null here.
    return findChild<QCheckBox*>(QString::number(id));
}

QLineEdit* CPageSystemLayer::Edit(int id)
{
    // Counterpart of Box for edits; the id of a check box yields null.
    return findChild<QLineEdit*>(QString::number(id));
}

// Walks the table in order and picks the exchange by the kind of control. A failed number ends the
// walk at once, so when saving, earlier rows are already stored and later ones are not.
bool CPageSystemLayer::DoDataExchange(bool save)
{
    // Whatever is neither null nor a check box is cast to an edit without a test. That holds for
    // the present rows, but a third kind of control would need a branch of its own ahead of the
    // cast.
    for (const Member& m : m_members) {
        if (m.control == nullptr)
            PageExchange::Radio(save, m_packType, *m.value);
        else if (auto* box = qobject_cast<QCheckBox*>(m.control))
            PageExchange::Check(save, box, *m.value);
        else if (!PageExchange::Int(save, static_cast<QLineEdit*>(m.control), *m.value))
            return false;
    }
    return true;
}

void CPageSystemLayer::SetDefaults()
{
    // Clears every member listed in the table first; the values that differ from zero must be set
    // after the loop or it would wipe them.
    for (const Member& m : m_members)
        *m.value = 0;
    // With -1 neither Fixed nor Variable is chosen, whereas 0 would mean Fixed.
    m_nPackType = -1;
    m_nVbvInitial = 327680;
    m_nVbvSize = 327680;
    m_bPcrEvenOnly = 1;
}

// Fills the members and then updates which controls are enabled. The values themselves reach the
// controls through a later exchange with save false.
void CPageSystemLayer::RecordToPage(const ECLRECORD* record)
{
    m_bAudioLock = record->nAudioLock;
    m_nAudioPacketSize = record->nAudioPacketSize;
    m_bCopyrightVideo = record->nCopyrightVideo;
    m_bCsps = record->nCsps;
    m_nPacketSize = record->nPacketSize;
    m_bOriginal = record->nOriginal;
    // The record keeps the pack type as text, so CSystemPackType turns it into the button index.
    m_nPackType = CSystemPackType(record).GetIndex();
    m_nPacketsPerPack = record->nPacketsPerPack;
    m_nPacksPerSecond = record->nPacksPerSecond;
    m_nScrStart = record->nScrStart;
    m_nHeaderInterval = record->nSystemHeaderRate;
    m_nVideoDelay = record->nVideoDelay;
    m_bVideoLock = record->nVideoLock;
    m_nVideoPacketSize = record->nVideoPacketSize;
    m_nVbvInitial = record->nVbvInitial;
    m_nVbvSize = record->nVbvSize;
    m_bCopyrightAudio = record->nCopyrightAudio;
    m_bPesEveryPicture = record->nPesEveryPicture;
    m_bPesEverySequence = record->nPesEverySequence;
    m_bPesHeaders = record->nPesHeaders;
    m_bPtsDts = record->nPesPtsDts;
    m_bPcrEvenOnly = record->nPcrTimingEvenOnly;
    m_bDropFrame = record->nUseDropFrameTimecodes;
    EnableControls(record);
}

void CPageSystemLayer::PageToRecord(ECLRECORD* record)
{
    // The PES and PCR flags are shown only: they never change the record.
    record->nAudioLock = m_bAudioLock;
    record->nAudioPacketSize = m_nAudioPacketSize;
    record->nCopyrightVideo = m_bCopyrightVideo;
    record->nCsps = m_bCsps;
    record->nPacketSize = m_nPacketSize;
    record->nOriginal = m_bOriginal;
    // The reverse of the lookup in RecordToPage: the button index goes into CSystemPackType and
    // its text goes into the record. The index order must therefore match the order of the two
    // radio buttons.
    CSystemPackType pack;
    int index = m_nPackType;
    pack.SetValue(index);
    SetRecordText(record->szSystemPacketType, pack.GetText());
    record->nPacketsPerPack = m_nPacketsPerPack;
    record->nPacksPerSecond = m_nPacksPerSecond;
    record->nScrStart = m_nScrStart;
    record->nSystemHeaderRate = m_nHeaderInterval;
    record->nVideoDelay = m_nVideoDelay;
    record->nVideoLock = m_bVideoLock;
    record->nVideoPacketSize = m_nVideoPacketSize;
    record->nVbvInitial = m_nVbvInitial;
    record->nVbvSize = m_nVbvSize;
    record->nCopyrightAudio = m_bCopyrightAudio;
    record->nUseDropFrameTimecodes = m_bDropFrame;
}

void CPageSystemLayer::EnableControls(const ECLRECORD* record)
{
    // An exception is swallowed here, leaving the controls not yet reached in their former state.
    try {
        auto common = [&](IParamControl* c) { CEclDataType::EnableControl(c, record); };
        EnableWith(Edit(IDC_VBV_SIZE), common);
        EnableWith(Box(IDC_DROP_FRAME), [&](IParamControl* c) { CUseDropFrameTimecode::EnableControl(c, record); });
        // The form with a spin button applies one rule to the edit and its spin button, so the two
        // cannot end up in different states.
        EnableWith(Edit(IDC_SCR_START), m_scrSpin, common);
        EnableWith(Edit(IDC_VIDEO_DELAY), m_delaySpin, common);
        EnableWith(Box(IDC_PCR_EVEN), [&](IParamControl* c) { CPcrTimingEvenOnly::EnableControl(c, record); });
        EnableWith(Edit(IDC_HEADER_INTERVAL), m_headerSpin,
                   [&](IParamControl* c) { CSystemHeaderInterval::EnableControl(c, record); });
        EnableWith(Box(IDC_AUDIO_LOCK), [&](IParamControl* c) { CAutoLockType::EnableControl(c, record); });
        EnableWith(Box(IDC_VIDEO_LOCK), [&](IParamControl* c) { CVideoLock::EnableControl(c, record); });
        EnableWith(Box(IDC_CSPS), [&](IParamControl* c) { CCsps::EnableControl(c, record); });
        EnableWith(Box(IDC_COPYRIGHT_AUDIO), common);
        EnableWith(Box(IDC_COPYRIGHT_VIDEO), [&](IParamControl* c) { CCopyrightVideo::EnableControl(c, record); });
        EnableWith(Box(IDC_ORIGINAL), [&](IParamControl* c) { COriginal::EnableControl(c, record); });
        EnableWith(Edit(IDC_PACKET_SIZE), [&](IParamControl* c) { CPacketSize::EnableControl(c, record); });
        EnableWith(Edit(IDC_PACKETS_PER_PACK), [&](IParamControl* c) { CPacketsPerPack::EnableControl(c, record); });
        EnableWith(Edit(IDC_PACKS_PER_SECOND), [&](IParamControl* c) { CPacketsPerSecond::EnableControl(c, record); });
        EnableWith(Edit(IDC_VIDEO_PACKET_SIZE), [&](IParamControl* c) { CVideoPacketSize::EnableControl(c, record); });
        EnableWith(Edit(IDC_AUDIO_PACKET_SIZE), [&](IParamControl* c) { CAudioPacketSize::EnableControl(c, record); });
        EnableWith(Edit(IDC_VBV_INITIAL), common);
        EnableWith(Box(IDC_PES_HEADERS), [&](IParamControl* c) { CPesHeader::EnableControl(c, record); });
        EnableWith(Box(IDC_PES_PICTURE), [&](IParamControl* c) { CPesEveryPicture::EnableControl(c, record); });
        EnableWith(Box(IDC_PES_SEQUENCE), [&](IParamControl* c) { CPesEverySequence::EnableControl(c, record); });
        EnableWith(Box(IDC_PTS_DTS), [&](IParamControl* c) { CPesPtsDts::EnableControl(c, record); });
        // Index 0 is Fixed and index 1 is Variable, as created in the constructor.
        EnableWith(m_packType[0], [&](IParamControl* c) { CSystemPackType::EnableFixedButton(c, record); });
        EnableWith(m_packType[1], [&](IParamControl* c) { CSystemPackType::EnableVariableButton(c, record); });
    } catch (...) {
    }
}

void CPageSystemLayer::ApplyToEncoder()
{
    try {
        // The controls are read first, because the calls below send members. If a number cannot be
        // read, nothing is sent and the operator's text is left in place, since the closing
        // UpdateData(false) is skipped too.
        if (!UpdateData(true))
            return;
        IEncoderControl* encoder = GetPageEncoder();
        // Having no encoder is a normal case: the sends are skipped and the controls are still
        // refreshed.
        if (encoder != nullptr) {
            // The button index itself is sent, so 0 means Fixed, 1 means Variable and -1 means
            // that none was chosen.
            encoder->SetSystemPackType(m_nPackType);
            encoder->SetPacketSize(m_nPacketSize);
            // Held within the 32-bit range, as the record's pack size is.
            ECLRECORD sizes{};
            // A zeroed scratch record carries just the two inputs to PackSize, so the pack size
            // follows the same rule as for a stored record and the real record is not touched.
            sizes.nPacketsPerPack = m_nPacketsPerPack;
            sizes.nPacketSize = m_nPacketSize;
            encoder->SetPackSize(CPacketsPerPack::PackSize(&sizes));
            encoder->SetPacksPerSecond(m_nPacksPerSecond);
            encoder->SetVideoPacketSize(m_nVideoPacketSize);
            encoder->SetAudioPacketSize(m_nAudioPacketSize);
            encoder->SetVideoDelay(m_nVideoDelay);
            encoder->SetScrStart(m_nScrStart);
            encoder->SetSystemHeaderInterval(m_nHeaderInterval);
            encoder->SetVideoLock(m_bVideoLock);
            encoder->SetAudioLock(m_bAudioLock);
            encoder->SetCsps(m_bCsps);
            encoder->SetOriginal(m_bOriginal);
            encoder->SetCopyrightAudio(m_bCopyrightAudio);
            encoder->SetVbvSize(m_nVbvSize);
            encoder->SetVbvInitial(m_nVbvInitial);
            // The PES and PCR flags do reach the encoder, although PageToRecord leaves them out. A
            // change made on the page thus lasts until RecordToPage loads the record's values
            // again.
            encoder->SetPesHeaders(m_bPesHeaders);
            encoder->SetPesEveryPicture(m_bPesEveryPicture);
            encoder->SetPesEverySequence(m_bPesEverySequence);
            encoder->SetPesPtsDts(m_bPtsDts);
            encoder->SetPcrTimingEvenOnly(m_bPcrEvenOnly);
            encoder->SetCopyrightAudio2(m_bCopyrightAudio);
            encoder->SetCopyrightVideo(m_bCopyrightVideo);
            encoder->SetUseDropFrameTimecode(m_bDropFrame);
        }
        // Shows the members again, so each edit displays the number that was read from it.
        UpdateData(false);
    } catch (...) {
    }
}
