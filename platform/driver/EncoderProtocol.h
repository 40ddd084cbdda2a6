#pragma once
// The wire between the encoder window and the encoder board's driver: message numbers, sub-codes,
// notifications, the argument packing and the blocks that cross the boundary. Shared word for word
// by the host (src/encoder) and the software board (platform/board), so it depends on nothing but
// the standard library.

#include <cstddef>
#include <cstdint>

// Driver messages sent by the host.
constexpr std::uint32_t ENC_DRV_CALL_BACK = 0x4001;
constexpr std::uint32_t ENC_DRV_QUERY = 0x4002;
constexpr std::uint32_t ENC_DRV_OPEN_INSTANCE = 0x4003;
constexpr std::uint32_t ENC_DRV_CONTROL = 0x4007;
constexpr std::uint32_t ENC_DRV_BOARD_COMMAND = 0x4008;
constexpr std::uint32_t ENC_DRV_SET_PARAM = 0x4009;
constexpr std::uint32_t ENC_DRV_GET_PARAM = 0x400A;
constexpr std::uint32_t ENC_DRV_NEXT_BUFFER = 0x400B;
constexpr std::uint32_t ENC_DRV_REPORT_ERROR = 0x400D;
constexpr std::uint32_t ENC_DRV_GET_VERSION = 0x4017;

// lParam1 of ENC_DRV_OPEN_INSTANCE.
constexpr std::intptr_t ENC_OPEN_INSTANCE_ARG = 0xC000;
// Second argument of the driver open.
constexpr std::intptr_t ENC_DRIVER_OPEN_ARG = 0xFFFFFFFF;

// ENC_DRV_QUERY sub-codes.
constexpr std::uint16_t ENC_QUERY_STATE = 2;
constexpr std::uint16_t ENC_QUERY_TIMECODE = 4;

// ENC_DRV_CONTROL sub-codes.
constexpr std::uint16_t ENC_CTL_RECORD = 2;
constexpr std::uint16_t ENC_CTL_PAUSE = 3;
constexpr std::uint16_t ENC_CTL_RESUME = 4;
constexpr std::uint16_t ENC_CTL_CUE = 5;
constexpr std::uint16_t ENC_CTL_STOP = 6;
constexpr std::uint16_t ENC_CTL_STOPPED_ACK = 7;

// ENC_DRV_BOARD_COMMAND commands (placed in the high 16 bits of lParam1).
constexpr std::uint16_t ENC_BOARD_SETUP = 0;
constexpr std::uint16_t ENC_BOARD_COMMAND_3 = 3;

// Notifications the driver posts to the window named in the open block.
constexpr std::uint32_t ENC_NOTIFY_STATUS = 0x400F;
constexpr std::uint32_t ENC_NOTIFY_TRANSPORT = 0x4010;
constexpr std::uint32_t ENC_NOTIFY_ERROR = 0x4011;
constexpr std::uint32_t ENC_NOTIFY_DATA_READY = 0x4015;
constexpr std::uint32_t ENC_NOTIFY_CALL_BACK = 0x4016;

// wParam of ENC_NOTIFY_TRANSPORT.
constexpr std::uintptr_t ENC_TRANSPORT_STOPPED = 0;
constexpr std::uintptr_t ENC_TRANSPORT_STARTED = 1;
constexpr std::uintptr_t ENC_TRANSPORT_PAUSED = 2;

// The state codes the driver writes for ENC_QUERY_STATE; they coincide with the encoder's own
// state codes 0, 1, 2 and 8.
constexpr std::uint16_t ENC_DRIVER_STOPPED = 0;
constexpr std::uint16_t ENC_DRIVER_RECORDING = 1;
constexpr std::uint16_t ENC_DRIVER_PAUSED = 2;
constexpr std::uint16_t ENC_DRIVER_FLUSHING = 8;

// Multiplexer type codes of parameter 0x0C.
constexpr std::int32_t ENC_MUX_SYSTEM = 0;
constexpr std::int32_t ENC_MUX_VIDEO_CD = 1;
constexpr std::int32_t ENC_MUX_AV_SPLIT = 2;
constexpr std::int32_t ENC_MUX_VIDEO_ONLY = 3;
constexpr std::int32_t ENC_MUX_AUDIO_ONLY = 4;
constexpr std::int32_t ENC_MUX_TRANSPORT = 5;
constexpr std::int32_t ENC_MUX_PROGRAM = 6;

// lParam1 of the instance messages: the code in bits 16-31, the instance's low 16 bits below.
constexpr std::intptr_t PackInstanceArg(std::uint16_t code, std::int32_t instance)
{
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(code) << 16)
                                      | (static_cast<std::uint32_t>(instance) & 0xFFFFu));
}
constexpr std::uint16_t UnpackCode(std::intptr_t lParam1)
{
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(lParam1) >> 16) & 0xFFFFu);
}
constexpr std::uint16_t UnpackInstance(std::intptr_t lParam1)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(lParam1) & 0xFFFFu);
}

// Handed to the driver with ENC_DRV_OPEN_INSTANCE. It carries a window handle, so it has a 64-bit
// layout with named fields rather than the 20 bytes of the 32-bit board.
struct EncoderOpenBlock {
    std::uint32_t reserved0 = 0;
    std::uint32_t reserved1 = 0;
    std::uint64_t notifyWindow = 0; // the window that receives the driver's notifications
    std::uint32_t reserved2[3] = {};
};

// The driver's descriptor of one encoded buffer, returned by ENC_DRV_NEXT_BUFFER. The driver owns
// it and the data until QBX_ReleaseBuffer takes it back.
struct DriverBufferDesc {
    std::uint64_t reserved0 = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    std::uint32_t streamIndex = 0; // 0 the first output file, 1 the second
};

// Handed with ENC_CTL_RECORD when a deck roll starts the encoder. The time codes are packed SMPTE
// values (hours in the top byte, frames in the lowest), stored little-endian.
struct EncoderStartBlock {
    std::uint32_t reserved0[2] = {};
    std::int32_t stopAtMarkOut = 1; // 1: stop at Mark Out; 0: pause there (the next clip appends)
    std::uint32_t startTimecode = 0;
    std::uint32_t markIn = 0;
    std::uint32_t markOut = 0;
    std::uint32_t reserved1 = 0;
};
static_assert(sizeof(EncoderStartBlock) == 28);
static_assert(offsetof(EncoderStartBlock, stopAtMarkOut) == 8);
static_assert(offsetof(EncoderStartBlock, startTimecode) == 12);
static_assert(offsetof(EncoderStartBlock, markIn) == 16);
static_assert(offsetof(EncoderStartBlock, markOut) == 20);

// Sixteen signed values: the payload of parameter 0x43 and of WM_ENCODER_VIDEO_ADJUST.
struct VideoAdjustBlock {
    enum Index {
        Brightness, Contrast, Saturation, Hue, YLevel, ULevel, VLevel,
        RedPedestal, RedGain, RedGamma,
        GreenPedestal, GreenGain, GreenGamma,
        BluePedestal, BlueGain, BlueGamma,
        Count
    };
    std::int32_t value[Count] = {};
};
static_assert(sizeof(VideoAdjustBlock) == 64);

// One colour channel's pedestal, gain and gamma as the word of parameters 0x3D-0x3F: pedestal in
// bits 0-7, gain in 8-15, gamma in 16-23, each cut to its low 8 bits.
constexpr std::int32_t PackColorWord(std::int32_t pedestal, std::int32_t gain, std::int32_t gamma)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(pedestal) & 0xFFu)
                                     | ((static_cast<std::uint32_t>(gain) & 0xFFu) << 8)
                                     | ((static_cast<std::uint32_t>(gamma) & 0xFFu) << 16));
}
// The signed 8-bit value in byte `index` (0 pedestal, 1 gain, 2 gamma) of a colour word.
constexpr std::int32_t ColorWordByte(std::int32_t word, int index)
{
    return static_cast<std::int8_t>((static_cast<std::uint32_t>(word) >> (8 * index)) & 0xFFu);
}

// The companion entry that takes back a descriptor fetched with ENC_DRV_NEXT_BUFFER.
extern "C" {
using QbxReleaseBufferFn = int (*)(DriverBufferDesc* desc);
}
constexpr const char* QBX_RELEASE_BUFFER_ENTRY = "QBX_ReleaseBuffer";
