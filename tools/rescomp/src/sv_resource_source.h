#pragma once
// The readable source of an SV resource (model definition, ink table or weave resource) and its binary
// block, written by the raster-conversion library's own resource writer.
//
// One statement a line, '#' starts a comment; numbers are decimal or 0x-prefixed hexadecimal. The first
// statement names the kind: "kind model", "kind inks" or "kind weave". Every other statement is a field
// name followed by its values. Fields kept per variant (five entries) take one value for all variants
// or five. In a weave, "entry" opens a weave entry and "section" a section of the current entry; the
// statements after them describe that entry or section until the next one opens. Format 4 (generation
// E) adds the optional blocks: "mask-set" statements append one mask-set record each; switching takes
// "switch-flags" and "mono-codes", and "repeat-plane", "dot-switch" and "density" turn on their blocks,
// whose fields are named after them; a section may carry "mask-indices", one a feed. A check made once
// the source is read names the line of the statement at fault. See the sources under data/PlugIns/HTSV
// for complete examples.

#include <cstdint>
#include <string>
#include <vector>

bool WriteSvResourceBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);
