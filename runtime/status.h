// The status numbers that library operations of the runtime and the services return, beyond
// oSUCCESS 0, oFAIL 2 and oINVALID_ARG 4 (runtime/types.h). A number can mean different things in
// different operations; each name says which, and each operation's header says which it returns.
// The kernel's own statuses are the kernel calls' business: a kernel call returns them unchanged.
#pragma once

#include "runtime/types.h"

// ---- Object communication: subjects and observers ----------------------------------------------
inline constexpr OStatus oNO_SUBJECT = 2;        // no connected subject has that entry
inline constexpr OStatus oNOT_CONNECTED = 4;     // the observer named is not connected
inline constexpr OStatus oREFUSED = 4;           // not sent by the entry it must come from, or an
                                                 // add whose unit limits cannot work
inline constexpr OStatus oUNKNOWN_OBSERVER = 6;  // a ready message from an unconnected observer
inline constexpr OStatus oAFTER_CONNECTION = 7;  // configuration after a connection exists
inline constexpr OStatus oWRONG_MESSAGE = 12;    // wrong, old or malformed message
inline constexpr OStatus oREADY_NOT_SENT = 13;
inline constexpr OStatus oCONTROL_NOT_SENT = 14;
inline constexpr OStatus oREPLY_FAILED = 16;
inline constexpr OStatus oNO_CONTROL_REPLY = 17;
inline constexpr OStatus oNOTIFY_ENTRY_NOT_SET = 18;
inline constexpr OStatus oADD_REFUSED = 19;         // the subject refused the add
inline constexpr OStatus oMESSAGE_FULL = 20;        // an old-format notify message has no room
inline constexpr OStatus oUNKNOWN_COMMAND = 23;     // a control command not in the table
inline constexpr OStatus oDROPPED_BEFORE_MAX = 25;  // data dropped before the maximum of units
inline constexpr OStatus oDROPPED_BEFORE_MIN = 28;  // data dropped before the minimum of units

// ---- The self-call mailbox ----------------------------------------------------------------------
inline constexpr OStatus oNO_BOX_PLACE = 5;     // no place for the reply-box pointer
inline constexpr OStatus oNO_REPLY_MEMORY = 6;  // no memory to keep the reply
inline constexpr OStatus oNO_SELF_ENTRY = 16;   // the entry table has no entry for the selector
inline constexpr OStatus oNO_BOX = 18;          // the box is not pending, or was abandoned
inline constexpr OStatus oNO_ANSWER = 19;       // no answer, no pending call, or answered already
inline constexpr OStatus oREPLY_LOST = 23;      // the reply found no memory when it came
inline constexpr OStatus oBUFFER_TOO_SMALL = 24;
inline constexpr OStatus oNOT_ANSWERED_YET = 28;

// ---- The services ------------------------------------------------------------------------------
// A data vector's region, or a design data block's, could not be made or attached.
inline constexpr OStatus oVECTOR_REGION_FAILED = 5;
inline constexpr OStatus oVR_NOT_FOUND = 6;          // no "OVirtualRobot"
inline constexpr OStatus oPM_NOT_FOUND = 6;          // no "OPowerManager"
inline constexpr OStatus oNO_ASYNC_ID = 10;          // every asynchronous request id is in use
inline constexpr OStatus oSIGNAL_OUT_OF_RANGE = 24;  // a calibration signal above 1023
// The service manager, the object manager, the designed robot or the system logger not found.
inline constexpr OStatus oSYSTEM_OBJECT_NOT_FOUND = 29;
inline constexpr OStatus oASYNC_ID_NOT_IN_USE = 4104;         // 0x1008
inline constexpr OStatus oDATA_ARCHIVE_REGISTRY_FULL = 4109;  // 0x100D: 32 archives registered
