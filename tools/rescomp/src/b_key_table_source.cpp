/*
 * Checks a key table by running the engine's row selection for the jobs named in its own text,
 * then copies that text unchanged. The family-B function merely adds its header rules to the
 * general one.
 */
#include "b_key_table_source.h"

#include <sstream>

#include "engine/cm_ic.h"
#include "engine/status.h"
#include "familyB/cm_ic_engine.h"

bool WriteFamilyBKeyTableBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
    return WriteCheckedKeyTableBlock(familyB::kCmIcHeaderRules, text, block, error);
}

bool WriteCheckedKeyTableBlock(const CmIcHeaderRules& rules, const std::string& text, std::vector<uint8_t>* block,
                               std::string* error) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::istringstream lines(text);
    std::string line;
    int checks = 0;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.rfind("@check", 0) != 0) continue;
        // Skips the six characters of "@check", leaving the job's six numbers.
        std::istringstream words(line.substr(6));
        CmIcHeaderKeys keys{};
        if (!(words >> keys.halftoneMode >> keys.media >> keys.subType >> keys.hRes >> keys.vRes >> keys.outputBits)) {
            *error = "line " + std::to_string(number) + ": expected '@check MODE MEDIA SUBTYPE HRES VRES BITS'";
            return false;
        }
        // The selection sees the whole text, so a check may stand above the rows it needs.
        CmIcHeaderRow row;
        int32_t version = 0;
        if (CmIcSelectHeaderRow(rules, keys, bytes, text.size(), &version, &row) != kHtOk) {
            *error = "line " + std::to_string(number) + ": the table selects no row for this job";
            return false;
        }
        ++checks;
    }
    if (checks == 0) {
        *error = "no '@check' line names a job the table must serve";
        return false;
    }
    // Reached after the last check, so a refused table leaves block as it was.
    block->assign(text.begin(), text.end());
    return true;
}
