#pragma once
// The engine resources of methods 0 and 2 and of the text-configured colour engine, from a readable
// source whose first statement names the kind:
//   kind resource-list | threshold-matrix | tone-record     method 0 (ht0_resource_source.h)
//   kind ic-colour-table                                    ic_colour_table_source.h
//   kind correction-curves                                  correction_curve_source.h
//   kind calibration-header | calibration-tables            calibration_source.h
//   kind screen | screen-phases | dot-order                 fd_screen_source.h
// Level and dot tables are level-table sources; dither matrices are dither-matrix sources.

#include <cstdint>
#include <string>
#include <vector>

bool WriteEngineResourceBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);
