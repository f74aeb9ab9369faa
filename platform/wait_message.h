// Waiting for a message of the display on one of the buffer ports.
#pragma once
#include "platform/exec.h"

// Takes the next message from the port, sleeping on its signal while there is none. The
// message is not replied: it belongs to the display.
Message* WaitMessage(MsgPort* port);
