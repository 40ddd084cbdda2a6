#pragma once
// The "Video" page: GOP structure, input, format, the input window, aspect ratio, the analog
// component reference, four options, the MPEG-2 width and the sequence header interval. The offset
// and size spins of each window axis keep offset plus size within the input.

#include "src/ecl_views/PageEcl.h"

#include <vector>

class CSpinButton;
class QCheckBox;

class CPageVideo : public CPageEcl {
public:
    enum : int {
        kTemplateId = 209,
        IDC_IFRAME_DISTANCE = 1121, IDC_VERT_OFFSET = 1123, IDC_HORZ_SIZE = 1124, IDC_VERT_SIZE = 1125,
        IDC_STABILIZER = 1138, IDC_NTSC = 1158, IDC_PAL = 1159, IDC_PAL_M = 1160, IDC_ANALOG_700 = 1161,
        IDC_ANALOG_714 = 1162, IDC_ASPECT_1_1 = 1163, IDC_ASPECT_4_3 = 1164, IDC_ASPECT_16_9 = 1165,
        IDC_REFERENCE_DISTANCE = 1174, IDC_GOP_SIZE = 1203, IDC_ALL_GOPS_CLOSED = 1204,
        IDC_SEQUENCE_HEADER = 1205, IDC_HORZ_OFFSET = 1206, IDC_AUTO_COLOR = 1256, IDC_REMOVE_SETUP = 1257,
        IDC_COMPOSITE = 1258, IDC_SVIDEO = 1259, IDC_COMPONENT = 1260, IDC_ITU_R601 = 1295,
        IDC_HORZ_OFFSET_SPIN = 1303, IDC_HORZ_SIZE_SPIN = 1304, IDC_VERT_OFFSET_SPIN = 1305,
        IDC_VERT_SIZE_SPIN = 1306, IDC_MPEG2_WIDTH = 1307, IDC_ALT_QUANT = 1323,
    };

    // The caption of the page's tab.
    static constexpr const char* kTitle = "Video";

    explicit CPageVideo(QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;
    void ApplyToEncoder() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QLineEdit* NumberEdit(int id);
    // The number edits keep room for four digits in the page's font.
    void SizeNumberEdits();

    std::vector<QAbstractButton*> m_analog;
    std::vector<QAbstractButton*> m_aspect;
    std::vector<QAbstractButton*> m_format;
    std::vector<QAbstractButton*> m_input;
    QCheckBox* m_allClosed;
    QCheckBox* m_stabilizer;
    QCheckBox* m_autoColor;
    QCheckBox* m_removeSetup;
    QCheckBox* m_altQuant;
    QLineEdit* m_gopSize;
    QLineEdit* m_iFrame;
    QLineEdit* m_sequenceHeader;
    QLineEdit* m_horzOffset;
    QLineEdit* m_horzSize;
    QLineEdit* m_vertOffset;
    QLineEdit* m_vertSize;
    CSpinButton* m_horzOffsetSpin;
    CSpinButton* m_horzSizeSpin;
    CSpinButton* m_vertOffsetSpin;
    CSpinButton* m_vertSizeSpin;
    QComboBox* m_reference;
    QComboBox* m_mpeg2Width;

    int m_bAllClosed = 0;
    int m_nAnalog = 0;
    int m_nAspect = 1;
    int m_nFormat = 0;
    int m_nGopSize = 15;
    int m_nHorzOffset = 0;
    int m_nHorzSize = 352;
    int m_nIFrame = 15;
    QString m_strReference;
    int m_nSequenceHeader = 1;
    int m_nVertOffset = 0;
    int m_nVertSize = 240;
    int m_bStabilizer = 1;
    int m_nInput = 2;
    int m_bAutoColor = 1;
    int m_bRemoveSetup = 1;
    int m_bAltQuant = 0;
    QString m_strMpeg2Width;
};
