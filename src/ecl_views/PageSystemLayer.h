/*
 * Declares a page whose settings are plain ints, each tied to its control by a row of m_members.
 * The table lets one loop exchange, reset or link the controls, while the record and encoder
 * methods use the named members directly. The rows hold addresses of members of the same object,
 * so they are valid just as long as the page itself.
 */
#pragma once
// The "System" page: the system (program) stream layer: timing and synchronisation, the stream
// flags, the pack and packet structure, the video buffer verifier and the PES parameters.

#include "src/ecl_views/PageEcl.h"

#include <vector>

class CSpinButton;
class QCheckBox;

class CPageSystemLayer : public CPageEcl {
public:
    enum : int {
        kTemplateId = 210,
        IDC_FIXED = 1187, IDC_PACKET_SIZE = 1188, IDC_CSPS = 1189, IDC_PACKETS_PER_PACK = 1190,
        IDC_AUDIO_PACKET_SIZE = 1191, IDC_VIDEO_PACKET_SIZE = 1192, IDC_PACKS_PER_SECOND = 1193,
        IDC_COPYRIGHT_VIDEO = 1194, IDC_ORIGINAL = 1195, IDC_SCR_START = 1196, IDC_VIDEO_DELAY = 1197,
        IDC_HEADER_INTERVAL = 1199, IDC_AUDIO_LOCK = 1200, IDC_VIDEO_LOCK = 1201, IDC_VARIABLE = 1202,
        IDC_VIDEO_DELAY_SPIN = 1238, IDC_SCR_SPIN = 1239, IDC_HEADER_SPIN = 1241,
        IDC_VBV_SIZE = 1308, IDC_VBV_INITIAL = 1309, IDC_COPYRIGHT_AUDIO = 1312, IDC_PES_HEADERS = 1313,
        IDC_PES_PICTURE = 1314, IDC_PES_SEQUENCE = 1315, IDC_PTS_DTS = 1316, IDC_PCR_EVEN = 1317,
        IDC_DROP_FRAME = 1322,
    };

    // The caption of the page's tab.
    static constexpr const char* kTitle = "System";

    explicit CPageSystemLayer(QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;
    void ApplyToEncoder() override;

private:
    // One row of the table; it owns neither pointer. A null control marks the pack type, whose
    // value belongs to the group in m_packType.
    struct Member {
        QWidget* control; // a check box or an edit
        int* value;
    };

    // Both look a control up by its id and type, and return null when there is no match.
    QCheckBox* Box(int id);
    QLineEdit* Edit(int id);

    std::vector<QAbstractButton*> m_packType;
    std::vector<Member> m_members; // in the exchange order
    CSpinButton* m_scrSpin;
    CSpinButton* m_headerSpin;
    CSpinButton* m_delaySpin;

    // The flags are ints like the numbers, so that a single int pointer in Member can address
    // either kind.
    int m_bAudioLock = 0;
    int m_nAudioPacketSize = 0;
    int m_bCopyrightVideo = 0;
    int m_bCsps = 0;
    int m_nPacketSize = 0;
    int m_bOriginal = 0;
    // -1 means that neither radio button is chosen.
    int m_nPackType = -1;
    int m_nPacketsPerPack = 0;
    int m_nPacksPerSecond = 0;
    int m_nScrStart = 0;
    int m_nHeaderInterval = 0;
    int m_nVideoDelay = 0;
    int m_bVideoLock = 0;
    int m_nVideoPacketSize = 0;
    int m_nVbvInitial = 327680;
    int m_nVbvSize = 327680;
    int m_bCopyrightAudio = 0;
    int m_bPesEveryPicture = 0;
    int m_bPesEverySequence = 0;
    int m_bPesHeaders = 0;
    int m_bPtsDts = 0;
    int m_bPcrEvenOnly = 1;
    int m_bDropFrame = 0;
};
