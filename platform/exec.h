// exec: libraries, memory, message ports, signals, tasks, devices and I/O requests.
#pragma once
#include "platform/types.h"

struct Task;  // a thread of control; its record belongs to the host

enum : uint8_t { NT_UNKNOWN = 0, NT_MESSAGE = 5, NT_REPLYMSG = 7 };

struct Node {
    Node* ln_Succ;
    Node* ln_Pred;
    uint8_t ln_Type;
    int8_t ln_Pri;
    const char* ln_Name;
};

struct MinList {
    Node* lh_Head;
    Node* lh_Tail;
};

// A port belongs to the task that made it: messages put to it raise that task's signal.
struct MsgPort {
    Node mp_Node;
    uint8_t mp_SigBit;
    Task* mp_SigTask;
    MinList mp_MsgList;  // kept by exec under the owning task's lock
};

struct Message {
    Node mn_Node;
    MsgPort* mn_ReplyPort;
    uint32_t mn_Length;
};

struct Unit;
struct Device {
    Library dd_Library;
};

struct IORequest {
    Message io_Message;
    Device* io_Device;
    Unit* io_Unit;
    uint16_t io_Command;
    uint8_t io_Flags;
    int8_t io_Error;
};

struct IOStdReq {
    IORequest io_Req;
    uint32_t io_Actual;
    uint32_t io_Length;
    void* io_Data;
    uint32_t io_Offset;
};

enum : uint16_t { CMD_INVALID = 0, CMD_RESET = 1, CMD_READ = 2, CMD_WRITE = 3 };
enum : int8_t { IOERR_OPENFAIL = -1, IOERR_ABORTED = -2, IOERR_NOCMD = -3, IOERR_BADLENGTH = -4 };

// Memory attributes.
enum : uint32_t { MEMF_ANY = 0, MEMF_PUBLIC = 1, MEMF_PRIVATE = 0x800, MEMF_CLEAR = 0x10000 };

// System objects and their tags.
enum : uint32_t { ASOT_IOREQUEST = 0, ASOT_PORT = 6 };
enum : uint32_t { ASOIOR_Size = 0x80010001, ASOIOR_ReplyPort = 0x80010002 };

struct ExecIFace {
    Interface base;

    Library* (*OpenLibrary)(const char* name, uint32_t version);
    void (*CloseLibrary)(Library* library);
    Interface* (*GetInterface)(Library* library, const char* name, uint32_t version, const TagItem* tags);
    void (*DropInterface)(Interface* iface);

    void* (*AllocSysObjectTags)(uint32_t type, const TagItem* tags);
    void (*FreeSysObject)(uint32_t type, void* object);
    MsgPort* (*CreateMsgPort)();
    void (*DeleteMsgPort)(MsgPort* port);
    IORequest* (*CreateIORequest)(MsgPort* replyPort, uint32_t size);
    void (*DeleteIORequest)(IORequest* request);

    int8_t (*OpenDevice)(const char* name, uint32_t unit, IORequest* request, uint32_t flags);
    void (*CloseDevice)(IORequest* request);
    void (*SendIO)(IORequest* request);
    int8_t (*WaitIO)(IORequest* request);
    void (*AbortIO)(IORequest* request);

    Message* (*GetMsg)(MsgPort* port);
    void (*PutMsg)(MsgPort* port, Message* message);
    void (*ReplyMsg)(Message* message);
    Message* (*WaitPort)(MsgPort* port);
    uint32_t (*Wait)(uint32_t signalMask);
    Task* (*FindTask)(const char* name);

    void* (*AllocVec)(size_t size, uint32_t attributes);
    void (*FreeVec)(void* memory);
    void (*CopyMem)(const void* source, void* destination, size_t size);
};

extern ExecIFace* IExec;
