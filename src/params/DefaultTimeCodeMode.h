#pragma once

// The application-wide SMPTE mode: the mode every time code of mode 0 is
// read in. Written by the tape-deck panel and the ECL engine, read from any
// thread. Stored unchanged (no range check); starts at 1.
void SetDefaultTimeCodeMode(int mode);
int GetDefaultTimeCodeMode();

// 25 when the application-wide mode is 3, otherwise 30 (drop-frame included).
int GetDefaultFrameRate();
