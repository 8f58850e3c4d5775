/*
 * Passes a header table through byte for byte if the engine's reader and the family's lowest
 * version accept it.
 */
#include "b_header_table_source.h"

#include "engine/header_table.h"
#include "familyB/colour_profile.h"

bool WriteFamilyBHeaderTableBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
    // The reader works on this copy, so a refused table leaves its bytes in block.
    block->assign(text.begin(), text.end());
    CmHeaderTable table;
    if (!CmLutReadHeaderTable(block->data(), block->size(), &table)) {
        *error = "not a valid header table";
        return false;
    }
    if (table.version < familyB::kColourProfile.minHeaderVersion) {
        *error = "version " + std::to_string(table.version) + " is below the family's " +
                 std::to_string(familyB::kColourProfile.minHeaderVersion);
        return false;
    }
    return true;
}
