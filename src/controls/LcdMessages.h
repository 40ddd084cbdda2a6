#pragma once
// The encoder's messages to the LED displays (WM_ENCODER_TIMECODE, WM_ENCODER_STATE_TEXT, and
// WM_ENCODER_FILE_NAME / WM_ENCODER_DISK_SPACE, which a display accepts and ignores). They are
// defined once, with the encoder's other messages; a text travels by value in the payload.

#include "src/encoder/EncoderMessages.h"
