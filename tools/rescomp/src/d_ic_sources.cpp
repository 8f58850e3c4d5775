/*
 * Accepts a text resource only if it serves the jobs named in its own comment lines, then passes
 * it on as bytes. One function leaves that to the shared key-table writer with family D's rules;
 * the other separates the written lines from the checks and runs the engine's parser over the
 * written text once for each check.
 */
#include "d_ic_sources.h"

#include <sstream>

#include "b_key_table_source.h"
#include "engine/cm_ic_data.h"
#include "engine/status.h"
#include "fd_engine/ic_engine.h"

bool WriteFamilyDIcHeaderTableBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
    return WriteCheckedKeyTableBlock(familyd::kIcHeaderRules, text, block, error);
}

bool WriteIcDataBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
    struct Check {
        int number;
        int32_t inkKind;
        std::string inkSet;
        int32_t hRes;
        int32_t vRes;
    };
    std::vector<Check> checks;
    std::string written;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (line.rfind("#", 0) != 0) {
            // getline drops the line end, so a last line without one gains it here.
            written += line + "\n";
            continue;
        }
        if (line.rfind("#check", 0) != 0) continue;
        std::istringstream words(line.substr(6));
        Check check{number, 0, {}, 0, 0};
        if (!(words >> check.inkKind >> check.inkSet >> check.hRes >> check.vRes)) {
            *error = "line " + std::to_string(number) + ": expected '#check INKKIND INKSET HRES VRES'";
            return false;
        }
        // Stream extraction cannot yield an empty word, hence the dash for an empty ink set.
        if (check.inkSet == "-") check.inkSet.clear();
        checks.push_back(check);
    }
    if (checks.empty()) {
        *error = "no '#check' line names a job the block must serve";
        return false;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(written.data());
    for (const Check& check : checks) {
        IcDataRecord record;
        const IcDataJob job{check.inkKind, check.inkSet.c_str(), check.hRes, check.vRes};
        if (CmIcParseIcData(&record, job, bytes, written.size()) != kHtOk) {
            *error = "line " + std::to_string(check.number) + ": the block does not read for this job";
            return false;
        }
    }
    // Reached only when the parser accepts each job, so a failed check leaves the block untouched.
    block->assign(written.begin(), written.end());
    block->push_back(0);
    return true;
}
