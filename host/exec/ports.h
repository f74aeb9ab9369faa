// Message ports: a queue of messages guarded by the owning task's lock.
#pragma once
#include "platform/exec.h"

namespace host {

MsgPort* CreateMsgPort();
void DeleteMsgPort(MsgPort* port);
Message* GetMsg(MsgPort* port);
void PutMsg(MsgPort* port, Message* message);
void ReplyMsg(Message* message);
Message* WaitPort(MsgPort* port);
uint32_t Wait(uint32_t signalMask);
// Blocks while the message is out (sent, not yet replied); takes it out of its reply port.
void WaitReplied(Message* message);

}  // namespace host
