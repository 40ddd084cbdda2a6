#pragma once
// The "Color" page: the sixteen picture adjustments, each -128 to 127, with a live preview on the
// encoder. Check boxes switch single values, rows or columns of the RGB block off in the preview,
// "Lock" boxes step the three spins of an RGB row together; neither is part of the record.

#include "src/ecl_views/PageEcl.h"

#include "platform/driver/EncoderProtocol.h"
#include "src/params/ParamControls.h"

#include <map>
#include <vector>

class CSpinButton;
class QCheckBox;

class CPageColor : public CPageEcl {
public:
    enum : int {
        kTemplateId = 207,
        IDC_CONTRAST = 1060, IDC_BRIGHTNESS = 1062, IDC_HUE = 1064, IDC_SATURATION = 1066,
        IDC_PED_R = 1088, IDC_PED_G = 1089, IDC_PED_B = 1090,
        IDC_GAIN_R = 1091, IDC_GAIN_G = 1092, IDC_GAIN_B = 1093,
        IDC_GAMMA_R = 1094, IDC_GAMMA_G = 1095, IDC_GAMMA_B = 1096,
        IDC_Y = 1100, IDC_U = 1101, IDC_V = 1102,
        IDC_Y_SPIN = 1218, IDC_U_SPIN = 1219, IDC_V_SPIN = 1220,
        IDC_PED_R_SPIN = 1222, IDC_PED_G_SPIN = 1223, IDC_PED_B_SPIN = 1224,
        IDC_GAIN_G_SPIN = 1225, IDC_GAIN_B_SPIN = 1226, IDC_GAIN_R_SPIN = 1227,
        IDC_GAMMA_R_SPIN = 1228, IDC_GAMMA_G_SPIN = 1229, IDC_GAMMA_B_SPIN = 1230,
        IDC_BRIGHTNESS_SPIN = 1231, IDC_CONTRAST_SPIN = 1232, IDC_HUE_SPIN = 1233, IDC_SATURATION_SPIN = 1234,
        IDC_Y_CHECK = 1263, IDC_U_CHECK = 1264, IDC_V_CHECK = 1265,
        IDC_PED_ROW = 1266, IDC_GAIN_ROW = 1267, IDC_GAMMA_ROW = 1268,
        IDC_RED = 1269, IDC_GREEN = 1270, IDC_BLUE = 1271,
        IDC_PED_LOCK = 1272, IDC_GAIN_LOCK = 1273, IDC_GAMMA_LOCK = 1274,
        IDC_BRIGHTNESS_CHECK = 1275, IDC_CONTRAST_CHECK = 1276, IDC_HUE_CHECK = 1277, IDC_SATURATION_CHECK = 1278,
    };
    static constexpr int kMinimum = -128;
    static constexpr int kMaximum = 127;

    // The caption of the page's tab.
    static constexpr const char* kTitle = "Color";

    explicit CPageColor(QWidget* parent = nullptr);

    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;
    void ApplyToEncoder() override;

    void OnColorCheck(int boxId);
    void SendLiveColor();

protected:
    void OnPageCommand(int code, int controlId) override;

private:
    struct Value {
        int editId;
        int spinId;
        int* member;
        VideoAdjustBlock::Index slot;
        std::int32_t ECLRECORD::*field;
    };

    void OnLockedSpin(int spinId, SpinDeltaNotification& step, int lockId, int partner1, int partner2);
    // The page's values in the block's order, read from the edits.
    void ReadBlock();
    // The edits a check box switches.
    std::vector<int> EditsOf(int boxId) const;
    void Post();
    QLineEdit* EditOf(int editId) const;
    QCheckBox* BoxOf(int boxId) const;
    const Value* ValueOf(int editId) const;

    std::vector<Value> m_values; // in the exchange order
    std::map<int, QLineEdit*> m_edits;
    std::map<int, CSpinButton*> m_spins;
    std::map<int, QCheckBox*> m_boxes;

    int m_nBrightness = 0, m_nContrast = 0, m_nGainB = 0, m_nGainG = 0, m_nGainR = 0;
    int m_nGammaB = 0, m_nGammaG = 0, m_nGammaR = 0, m_nHue = 0, m_nPedG = 0, m_nPedB = 0, m_nPedR = 0;
    int m_nSaturation = 0, m_nU = 0, m_nV = 0, m_nY = 0;
    VideoAdjustBlock m_block{};
};
