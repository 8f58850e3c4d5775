/*
 * Gathers the values of the record lines into one run of bytes and puts a 20-byte header before
 * it. The block is not touched until all lines have been accepted.
 */
#include "b_phase_source.h"

#include "engine/le_fields.h"
#include "source_lines.h"

namespace {

constexpr uint8_t kSignature[4] = {0xE7, 0xCB, 0x0D, 0xFF};
constexpr size_t kRecordsAt = 20;

}  // namespace

bool WriteFamilyBPhaseBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
    std::vector<uint8_t> records;
    for (const SourceLine& line : SplitSourceLines(text)) {
        bool valid = line.words.size() == 7 && line.words[0] == "record";
        for (size_t i = 1; valid && i < line.words.size(); ++i) {
            double value = 0;
            // The range is tested before the conversion to int, and a fraction such as 12.5
            // differs from 12 and is refused.
            valid = ParseNumber(line.words[i], &value) && value >= 0 && value <= 255 &&
                    value == static_cast<int>(value);
            if (valid) records.push_back(static_cast<uint8_t>(value));
        }
        if (!valid) {
            *error = "line " + std::to_string(line.number) + ": expected 'record' and six values 0-255";
            return false;
        }
    }
    if (records.empty()) {
        *error = "no records";
        return false;
    }
    block->assign(kRecordsAt, 0);
    for (int i = 0; i < 4; ++i) (*block)[4 + i] = kSignature[i];
    HtWriteLe32(block->data() + 8, 1);
    HtWriteLe32(block->data() + 12, kRecordsAt);
    // An accepted line adds exactly six bytes, so four lines give 24 bytes and a count of 4.
    HtWriteLe32(block->data() + 16, static_cast<uint32_t>(records.size() / 6));
    block->insert(block->end(), records.begin(), records.end());
    return true;
}
