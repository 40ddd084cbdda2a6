#pragma once

class IEncoderControl;
class IVtrNodeList;

// The encoder the parameter pages and the record check use: none until the
// encoder window announces itself. Read from any thread.
void RegisterPageEncoder(IEncoderControl* encoder);
IEncoderControl* GetPageEncoder();

// The V-LAN link's deck list, registered by the tape-deck panel while the link
// is open.
void RegisterVtrNodeList(IVtrNodeList* link);
IVtrNodeList* GetRegisteredVtrNodeList();
