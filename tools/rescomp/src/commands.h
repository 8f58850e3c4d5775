#pragma once
// The commands of rescomp:
//   rescomp pack [--planar] INPUT OUTPUT   packs a block (--planar: a channel table stored by channel)
//   rescomp level-table SOURCE OUTPUT      writes a level-table block from its text source
//   rescomp header-table SOURCE OUTPUT     checks a header table and writes it unchanged
//   rescomp colour-table SOURCE OUTPUT     writes a colour table computed from a separation model
//   rescomp dither-matrix SOURCE OUTPUT    writes a blue-noise threshold matrix
//   rescomp ht-id SOURCE OUTPUT            writes the first halftone resource of a method
//   rescomp sv-resource SOURCE OUTPUT      writes an SV resource (model definition, ink table, weave)
//   rescomp engine-resource SOURCE OUTPUT  writes a method-0, method-2 or text-configured engine resource
//   rescomp b-header-table SOURCE OUTPUT   checks a family-B header table and writes it unchanged
//   rescomp b-colour-table SOURCE OUTPUT   writes a family-B colour table (with its "encd" tag)
//   rescomp b-phases SOURCE OUTPUT         writes a family-B channel-phase resource
//   rescomp d-ic-header-table SOURCE OUTPUT  checks a family-D text-engine header table, writes it unchanged
//   rescomp ic-data SOURCE OUTPUT          checks an ic_data block against its jobs and writes it
//   rescomp usv-table SOURCE OUTPUT        writes a table file of the usv library from its word list
// Messages go to the given stream; the result is the program's exit code.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

int RunRescomp(const std::vector<std::string>& args, std::ostream& messages);

// The usv table of a word-list source (usv_table_source.cpp); false with a message on a bad line.
bool WriteUsvTable(const std::string& text, std::vector<uint8_t>* block, std::string* error);
