#pragma once
// Fuzz entries over what the printer sends back: status answers and device ids.

#include <cstddef>
#include <cstdint>

int FuzzStatusReply(const uint8_t* data, size_t size);
int FuzzDeviceId(const uint8_t* data, size_t size);
