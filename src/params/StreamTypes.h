#pragma once

#include "src/params/EclEnumType.h"
#include "src/params/NameTable.h"

#include <array>

// Which multiplex the encoder writes. Index 0 is "System", stored as "Program"
// for an MPEG-2 stream; a record's "Program" reads back as index 0.
class CMultiplexerType : public CEclEnumType<CMultiplexerType> {
public:
    static constexpr NameTable<7> kNames{
        {"System", "Transport", "Video CD", "A/V Split", "Video Only", "Audio Only", "Program"}};
    static constexpr std::array<int, 7> kDriverCodes{0, 5, 1, 2, 3, 4, 6};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szMultiplexer); }

    // The index is stored as given; reads of the name and code are checked.
    explicit CMultiplexerType(int index = 0) { m_nValue = index; }
    explicit CMultiplexerType(const ECLRECORD* record) { SetFromRecord(record); }

    // Names 0 to 5 only: "Program" and unknown texts give 0.
    int FromString(std::string_view text) const { return kNames.Find(text, kFallback, 6); }
    int GetDriverCode() const { return TableAt(kDriverCodes, m_nValue); }
    void WriteToRecord(ECLRECORD* record) const;
    void Validate(CDataExchange* exchange, int value) const override;

    // New bit-rate defaults after the record's Multiplexer changed.
    static void ApplyBitrateDefaults(ECLRECORD* record);

    // The System button's caption follows the MPEG type ("System" or "Program").
    static std::optional<bool> EnableSystemButton(IParamControl* button, const ECLRECORD* record);
    static std::optional<bool> EnableTransportButton(IParamControl* button, const ECLRECORD* record);
    static std::optional<bool> EnableVideoCdButton(IParamControl* button, const ECLRECORD* record);
    static std::optional<bool> EnableAudioOnlyButton(IParamControl* button, const ECLRECORD* record);
    static bool IsApplicable(const ECLRECORD* record);
};

class CMpegType : public CEclEnumType<CMpegType> {
public:
    static constexpr NameTable<2> kNames{{"MPEG 1", "MPEG 2"}};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szVideoType); }

    CMpegType() = default;
    explicit CMpegType(const ECLRECORD* record) { m_nValue = record != nullptr ? FromString(Field(*record)) : 0; }

    // Gives the index without storing it.
    int SetFromString(std::string_view text) const { return FromString(text); }
    void Validate(CDataExchange* exchange, int value) const override;

    // New buffer, window and multiplex settings after the Video Type changed.
    static void ApplyMpegDefaults(ECLRECORD* record, IEncoderControl* encoder);

    static std::optional<bool> EnableMpeg1Button(IParamControl* button, const ECLRECORD* record);
    static std::optional<bool> EnableMpeg2Button(IParamControl* button, const ECLRECORD* record,
                                                 IEncoderControl* encoder);
    // The Video page's MPEG-2 width control, by the stored index.
    std::optional<bool> EnableForMpeg2(IParamControl* control) const;
    static bool IsApplicable(const ECLRECORD* record);
};

// Constant or variable video bit rate. "Variable Storage" does not fit the
// record's 16-byte field with its terminator; no page offers it.
class CVideoBitrateType : public CEclEnumType<CVideoBitrateType> {
public:
    static constexpr NameTable<3> kNames{{"Constant", "Variable", "Variable Storage"}};
    static constexpr std::array<int, 3> kDriverCodes{0, 2, 1};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szVideoBitrateType); }

    CVideoBitrateType() = default;
    explicit CVideoBitrateType(const ECLRECORD* record) { SetFromRecord(record); }

    int GetDriverCode() const { return TableAt(kDriverCodes, m_nValue); }
    void Validate(CDataExchange* exchange, int value) const override;

    static std::optional<bool> EnableConstantButton(IParamControl* button, const ECLRECORD* record);
    static std::optional<bool> EnableVariableButton(IParamControl* button, const ECLRECORD* record);
    static bool IsApplicable(const ECLRECORD* record);
};

class CSystemPackType : public CEclEnumType<CSystemPackType> {
public:
    static constexpr NameTable<2> kNames{{"Fixed", "Variable"}};
    static constexpr int kDefault = 0;
    static constexpr int kFallback = 0;
    static std::string_view Field(const ECLRECORD& r) { return RecordText(r.szSystemPacketType); }

    CSystemPackType() = default;
    explicit CSystemPackType(const ECLRECORD* record) { SetFromRecord(record); }

    void Validate(CDataExchange* exchange, int value) const override;

    static std::optional<bool> EnableFixedButton(IParamControl* button, const ECLRECORD* record);
    static std::optional<bool> EnableVariableButton(IParamControl* button, const ECLRECORD* record);
    static bool IsApplicable(const ECLRECORD* record);
};

// The audio bit rate, always one of the fourteen Layer II rates.
class CAudioBitrate : public CEclDataType {
public:
    static constexpr std::array<int, 14> kRates{32000,  48000,  56000,  64000,  80000,
                                                96000,  112000, 128000, 160000, 192000,
                                                224000, 256000, 320000, 384000};

    CAudioBitrate() { m_nValue = 192000; }
    explicit CAudioBitrate(const ECLRECORD* record);

    // The nearest rate; halfway goes up.
    static int Snap(int rate);
    int SetValue(int& rate);
    std::string SetValueGetText(int rate);
    // The decimal value of the text's first 16 characters, snapped.
    int SetFromString(std::string_view text);
    int GetBitrate() const { return m_nValue; }
    int* GetValue(int* out) const override;
    std::string GetText() const override;
    void Validate(CDataExchange* exchange, int value) const override;

    // The fourteen rates, ascending, as the list's only entries.
    static void FillList(IParamCombo* combo);
    static bool IsApplicable(const ECLRECORD* record);
};

class CVideoBitrate : public CEclDataType {
public:
    static constexpr int kMinimum = 400;
    static constexpr int kMaximum = 15000000;

    CVideoBitrate() { m_nValue = 1150000; }
    explicit CVideoBitrate(const ECLRECORD* record);

    // A value outside the range becomes 1150000, in the caller's variable too.
    int SetValue(int& rate);
    int* GetValue(int* out) const override;
    std::string GetText() const override;
    void Validate(CDataExchange* exchange, int value) const override;
    static bool IsApplicable(const ECLRECORD* record);
};
