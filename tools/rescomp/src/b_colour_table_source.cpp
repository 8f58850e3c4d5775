/*
 * Parses the text of a family-B colour table and hands it to the general block writer once the
 * family's own conditions hold.
 */
#include "b_colour_table_source.h"

#include "colour_table_source.h"

bool WriteFamilyBColourTableBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
    ColourTableSource source;
    if (!ParseColourTableSource(text, &source, error)) return false;
    if (source.encoding.empty()) {
        *error = "a family-B colour table needs an 'encoding' statement";
        return false;
    }
    // Spare channels count like inks, so 8 inks and 2 spare ones pass as 10.
    const size_t channels = source.inks.size() + source.spareInks.size();
    if (channels != 1 && channels != 4 && channels != 8 && channels != 10) {
        *error = "a family-B colour table has 1, 4, 8 or 10 channels";
        return false;
    }
    return WriteColourTableBlock(source, block, error);
}
