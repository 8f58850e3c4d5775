#pragma once
// The request that makes the printer print its own nozzle check after the page, written by the models
// that carry no stored nozzle pattern.

#include <cstdint>

#include "printfile/framing.h"

// Unless the paper code is 3, a feed ESC ( v of feedTenths tenths of an inch at the vertical resolution
// (truncated); then ESC @ and a remote-mode block holding "NC" 02 00 00 00.
void AppendNozzleCheckRequest(printfile::Bytes& out, int32_t paperCode, int32_t vRes, int feedTenths);
