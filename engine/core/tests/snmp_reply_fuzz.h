#pragma once
// Fuzz entry of the searches in the engine's SNMP replies: any bytes as a reply datagram, to the
// command-answer and the plain-read receive. It must neither crash nor read beyond the datagram; the
// result is always 0.

#include <cstddef>
#include <cstdint>

int FuzzSnmpReply(const uint8_t* data, size_t size);
