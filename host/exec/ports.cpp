/*
 * Passes messages between threads through ports, each tied to the task that created it. Sending
 * and replying both go through Deliver, which queues the message, sets the port's signal bit and
 * wakes the owner. Each queue is guarded by its owner's lock, and a message's ln_Type tells
 * whether it is still out or has been replied. Messages are linked in by their own nodes, not
 * copied, so one can be in only one queue at a time.
 */
#include "host/exec/ports.h"

#include "host/exec/faults_state.h"
#include "host/exec/tasks.h"

namespace host {
namespace {

void Append(MinList& list, Node* node) {
    node->ln_Succ = nullptr;
    node->ln_Pred = list.lh_Tail;
    if (list.lh_Tail) {
        list.lh_Tail->ln_Succ = node;
    } else {
        list.lh_Head = node;
    }
    list.lh_Tail = node;
}

// The node must be in this list. One with both links null is taken for the sole entry, so head and
// tail become null and anything else queued would be lost.
void Unlink(MinList& list, Node* node) {
    (node->ln_Pred ? node->ln_Pred->ln_Succ : list.lh_Head) = node->ln_Succ;
    (node->ln_Succ ? node->ln_Succ->ln_Pred : list.lh_Tail) = node->ln_Pred;
    node->ln_Succ = node->ln_Pred = nullptr;
}

bool Contains(const MinList& list, const Node* node) {
    for (const Node* n = list.lh_Head; n; n = n->ln_Succ) {
        if (n == node) return true;
    }
    return false;
}

}  // namespace

// The port belongs to the calling thread's task and takes one of its 16 signal bits, 16 to 31;
// with all of them in use the result is null.
MsgPort* CreateMsgPort() {
    if (faults::ShouldFail(faults::Kind::Port, nullptr)) return nullptr;
    Task* task = CurrentTask();
    int bit = AllocSignal(task);
    if (bit < 0) return nullptr;
    auto* port = new MsgPort{};
    port->mp_SigBit = static_cast<uint8_t>(bit);
    port->mp_SigTask = task;
    faults::Count(faults::Kind::Port, +1);
    return port;
}

void DeleteMsgPort(MsgPort* port) {
    if (!port) return;
    FreeSignal(port->mp_SigTask, port->mp_SigBit);
    delete port;
    faults::Count(faults::Kind::Port, -1);
}

// Takes the oldest message, or returns null without waiting when the queue is empty. The signal
// bit is left as it is.
Message* GetMsg(MsgPort* port) {
    std::lock_guard guard(port->mp_SigTask->lock);
    Node* head = port->mp_MsgList.lh_Head;
    if (head) Unlink(port->mp_MsgList, head);
    return reinterpret_cast<Message*>(head);
}

static void Deliver(MsgPort* port, Message* message, uint8_t type) {
    Task* owner = port->mp_SigTask;
    // Notified under the lock: once the message is visible its task may take it and end,
    // and its record with it.
    std::lock_guard guard(owner->lock);
    message->mn_Node.ln_Type = type;
    Append(port->mp_MsgList, &message->mn_Node);
    owner->receivedSignals |= 1u << port->mp_SigBit;
    owner->wake.notify_all();
}

void PutMsg(MsgPort* port, Message* message) { Deliver(port, message, NT_MESSAGE); }

void ReplyMsg(Message* message) {
    if (!message) return;
    if (message->mn_ReplyPort) {
        Deliver(message->mn_ReplyPort, message, NT_REPLYMSG);
    } else {
        // With no reply port there is nobody to wake; the message is only marked as replied.
        message->mn_Node.ln_Type = NT_REPLYMSG;
    }
}

// Returns the first message but leaves it queued for GetMsg. It waits on the queue and not on the
// signal, so the bit stays set and a later Wait for it can return at once.
Message* WaitPort(MsgPort* port) {
    Task* owner = port->mp_SigTask;
    std::unique_lock guard(owner->lock);
    // All ports of a task share one wake condition, so the queue is tested again after each
    // wake-up.
    owner->wake.wait(guard, [&] { return port->mp_MsgList.lh_Head != nullptr; });
    return reinterpret_cast<Message*>(port->mp_MsgList.lh_Head);
}

uint32_t Wait(uint32_t signalMask) { return WaitSignals(signalMask); }

void WaitReplied(Message* message) {
    MsgPort* port = message->mn_ReplyPort;
    if (!port) return;
    Task* owner = port->mp_SigTask;
    std::unique_lock guard(owner->lock);
    // A message still out is NT_MESSAGE; once replied it waits in the port until taken.
    owner->wake.wait(guard, [&] { return message->mn_Node.ln_Type != NT_MESSAGE; });
    // GetMsg may already have taken the reply, and Unlink must not be given a node that is not in
    // the list.
    if (Contains(port->mp_MsgList, &message->mn_Node)) Unlink(port->mp_MsgList, &message->mn_Node);
}

}  // namespace host
