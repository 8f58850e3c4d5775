#pragma once
// The text resources of family D's text-configured colour engine.
//
// d-ic-header-table: the header table (resource 0), written unchanged once every job of its
// "@check MODE MEDIA SUBTYPE HRES VRES BITS" comment lines selects a row under family D's rules.
//
// ic-data: the ic_data block (resource 990). Lines that begin with "#" are the source's own and are
// not written; "#check INKKIND INKSET HRES VRES" names a job the block must serve (INKSET "-" for an
// empty ink-set name). The other lines are written as they stand, followed by a NUL.

#include <cstdint>
#include <string>
#include <vector>

bool WriteFamilyDIcHeaderTableBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);
bool WriteIcDataBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);
