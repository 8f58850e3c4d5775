#pragma once
// Fuzz entry of the SNMP decoder. It takes any bytes and must neither crash nor read beyond them;
// whatever it accepts must encode and decode back to the same message, else it aborts. The result
// is always 0.

#include <cstddef>
#include <cstdint>

int FuzzSnmpDecode(const uint8_t* data, size_t size);
