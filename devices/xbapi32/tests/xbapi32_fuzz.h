#pragma once
// Fuzz entries for what the communication library parses from outside: reply frames of the channel
// socket, SNMP replies to its own reads, USB device-id blocks matched against queue URIs, and the
// standard printer objects a status answer is built from.

#include <cstddef>
#include <cstdint>

int FuzzFrameReplies(const uint8_t* data, size_t size);
int FuzzSnmpReadReply(const uint8_t* data, size_t size);
int FuzzUsbDeviceId(const uint8_t* data, size_t size);
int FuzzStandardStatus(const uint8_t* data, size_t size);
