#pragma once
// Results of the communication library's entries besides a count or a handle. The engine reads -2, -3,
// -16 and -30 as "no answer from the printer", -9 as "time limit passed" and everything else as a
// general failure.

#include <cstdint>

namespace xbapi32 {

enum Result : int32_t {
    kOk = 0,
    kBadArgument = -1,       // a missing pointer, a leading constant other than 1, an unknown operation
    kNoAnswer = -2,          // the printer did not answer, or is not there to answer
    kNotConnected = -3,      // the printer's device cannot be reached (no device node, refused connection)
    kBufferTooSmall = -4,    // the size now holds the room the answer needs
    kBadHandle = -6,         // no open channel has this handle (never opened, or closed)
    kUnknownPrinter = -7,    // no print queue of that name
    kChannelNotOffered = -8, // the queue's connection offers no channel of that type
    kTimeLimit = -9,         // nothing came within the receive's time limit
    kNotInitialized = -10,   // XBInitialize has not been called (or every caller released)
    kNotSupported = -11,     // an option, or a status read on a connection that has none
    kTransferFailed = -16,   // the connection broke while bytes travelled
    kCancelled = -30,        // XBReceiveCancel ended the receive
};

}  // namespace xbapi32
