#pragma once
// Fuzz entry over the walk of a chart record's item list: the input is the list.
#include <cstddef>
#include <cstdint>

int FuzzChartItemWalk(const uint8_t* data, size_t size);
