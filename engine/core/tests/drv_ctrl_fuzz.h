#pragma once
// Fuzz entry of the driver-control object's reading of the driver's answers: any bytes as the printing
// code field, the range header's count, the range entries (from the SDK's record or the driver's own
// table) and a driver text. It must neither crash nor read beyond what the driver handed out; the result
// is always 0.

#include <cstddef>
#include <cstdint>

int FuzzDriverAnswers(const uint8_t* data, size_t size);
