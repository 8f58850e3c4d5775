/*
 * Turns a text description of a colour separation into a tagged binary colour table. Parsing fills
 * a ColourTableSource and checks the ranges, ink codes and chain order that the later arithmetic
 * relies on, so it has to come first. Writing then walks a cube of red, green and blue grid nodes,
 * separates each node into ink amounts, and gathers the black amounts of the gray nodes into a
 * table of their own. The finished payloads are appended behind a fixed head, each one found
 * through a directory entry. No state is kept between calls.
 */
#include "colour_table_source.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/le_fields.h"
#include "ink_model.h"
#include "source_lines.h"

namespace {

bool Fail(std::string* error, int line, const std::string& message) {
    *error = "line " + std::to_string(line) + ": " + message;
    return false;
}

// Splits an ink's volume (in volumes of its dark ink) over a chain of inks of rising density, lightest
// first: the lightest ink alone, then each neighbouring pair, then the dark ink alone, so that the sum
// of volume x relative density stays the ink's volume and the chain never covers more than once.
std::vector<double> SplitOverChain(double amount, const std::vector<int32_t>& chain) {
    // The chain must not be empty and its densities must rise strictly: front() needs an element,
    // and the division below needs high above low. The parser ensures both.
    std::vector<double> out(chain.size(), 0.0);
    if (amount <= 0.0) return out;
    const double lightest = ink_model::RelativeDensity(chain.front());
    // Below the lightest ink's full density that ink alone suffices, at partial coverage.
    if (amount <= lightest) {
        out[0] = amount / lightest;
        return out;
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        const double low = ink_model::RelativeDensity(chain[i]);
        const double high = ink_model::RelativeDensity(chain[i + 1]);
        if (amount <= high) {
            // With densities of 0.3 and 1.0, an amount of 0.65 gives t = 0.35 / 0.7 = 0.5, so each
            // ink covers half: 0.5 x 0.3 + 0.5 x 1.0 = 0.65. The two shares add up to 1.
            const double t = (amount - low) / (high - low);
            out[i] = 1.0 - t;
            out[i + 1] = t;
            return out;
        }
    }
    // More than the densest ink can give is cut to its full coverage.
    out.back() = 1.0;
    return out;
}

uint8_t ToByte(double amount) {
    return static_cast<uint8_t>(std::lround(std::clamp(amount, 0.0, 1.0) * 255.0));
}

// Steps of 256 / (n - 1) keep the inner nodes on round values: 17 nodes give 0, 16, 32 up to 240.
// The last node would come to 256, which a byte cannot hold, so it is set to 255.
int32_t NodeLevel(int32_t i, int32_t n) {
    return i == n - 1 ? 255 : i * 256 / (n - 1);
}

// Appends one payload and fills its directory entry, the four tag characters followed by an offset
// from the block's start. The offset leads to a second copy of the tag, so the payload itself
// begins four bytes later. The directory must already have its full size, because the offset is
// taken from the block's current end. Zero padding lets the next tag start on a multiple of four.
void PutTag(std::vector<uint8_t>* block, size_t directoryEntry, const char* tag,
            const std::vector<uint8_t>& payload) {
    const size_t offset = block->size();
    std::copy(tag, tag + 4, block->data() + directoryEntry);
    HtWriteLe32(block->data() + directoryEntry + 4, static_cast<uint32_t>(offset));
    block->insert(block->end(), tag, tag + 4);
    block->insert(block->end(), payload.begin(), payload.end());
    block->resize(HtRoundUp4(static_cast<uint32_t>(block->size())), 0);
}

}  // namespace

bool ParseColourTableSource(const std::string& text, ColourTableSource* source, std::string* error) {
    *source = ColourTableSource{};
    for (const SourceLine& line : SplitSourceLines(text)) {
        const std::string& key = line.words[0];
        std::vector<double> values;
        for (size_t i = 1; i < line.words.size(); ++i) {
            double value = 0;
            // Every word after the key must be a number, and this is checked before the key is
            // looked at, so a bad word is reported ahead of an unknown statement.
            if (!ParseNumber(line.words[i], &value)) {
                return Fail(error, line.number, "'" + line.words[i] + "' is not a number");
            }
            values.push_back(value);
        }
        auto want = [&](size_t count) { return values.size() == count; };
        // A value outside its range fails the condition and falls through to the last branch, so
        // it gets the same message as an unknown key. Whole-number settings drop a fraction: a
        // grid of 17.9 becomes 17. A repeated statement replaces the earlier one, except that
        // tone-chain adds a chain.
        if (key == "grid" && want(1) && values[0] >= 2 && values[0] <= 64) {
            source->grid = static_cast<int32_t>(values[0]);
        } else if (key == "inks" && !values.empty() && values.size() <= 16) {
            source->inks.assign(values.begin(), values.end());
        } else if (key == "table-type" && want(1)) {
            source->tableType = static_cast<int32_t>(values[0]);
        } else if (key == "dot-gain" && want(2) && values[0] > 0 && values[1] > 0 && values[1] <= values[0]) {
            source->dotGainStart = static_cast<int32_t>(values[0]);
            source->dotGainEnd = static_cast<int32_t>(values[1]);
        } else if (key == "gamma" && want(1) && values[0] >= 100 && values[0] <= 300) {
            source->gamma = static_cast<int32_t>(values[0]);
        } else if (key == "black-start" && want(1) && values[0] >= 0 && values[0] < 1) {
            source->blackStart = values[0];
        } else if (key == "black-strength" && want(1) && values[0] >= 0 && values[0] <= 1) {
            source->blackStrength = values[0];
        } else if (key == "ink-limit" && want(1) && values[0] >= 100) {
            source->inkLimit = values[0];
        } else if (key == "spare" && !values.empty()) {
            source->spareInks.assign(values.begin(), values.end());
        } else if (key == "encoding" && want(4) &&
                   std::all_of(values.begin(), values.end(), [](double v) { return v >= 0 && v <= 255; })) {
            source->encoding.assign(values.begin(), values.end());
        } else if (key == "tone-chain" && values.size() >= 3) {
            ColourTableSource::ToneChain chain{static_cast<int32_t>(values[0]),
                                               std::vector<int32_t>(values.begin() + 1, values.end())};
            for (size_t i = 0; i < chain.steps.size(); ++i) {
                const int32_t ink = chain.steps[i];
                // Equal densities are refused too, since SplitOverChain divides by the difference
                // between neighbours.
                if (!ink_model::KnownInk(ink) || ink_model::DarkInkOf(ink) != chain.ink ||
                    (i > 0 &&
                     ink_model::RelativeDensity(ink) <= ink_model::RelativeDensity(chain.steps[i - 1]))) {
                    return Fail(error, line.number,
                                "a chain lists the lighter inks of one ink, lightest first");
                }
            }
            if (chain.steps.back() != chain.ink)
                return Fail(error, line.number, "a chain ends in its dark ink");
            source->chains.push_back(chain);
        } else {
            return Fail(error, line.number, "unknown or malformed statement '" + key + "'");
        }
    }
    // These checks wait for the end because statements may come in any order. Spare inks count
    // towards the 16 channels but need no model, as their amounts are written as zero.
    if (source->inks.empty()) return Fail(error, 0, "no inks");
    if (source->inks.size() + source->spareInks.size() > 16) return Fail(error, 0, "more than 16 channels");
    for (int32_t ink : source->inks) {
        if (!ink_model::KnownInk(ink))
            return Fail(error, 0, "ink " + std::to_string(ink) + " is not modelled");
    }
    return true;
}

std::vector<uint8_t> SeparateColour(const ColourTableSource& source, int32_t r, int32_t g, int32_t b) {
    // Volumes of cyan, magenta and yellow that the colour asks for, and its gray component.
    const double c = 1.0 - r / 255.0, m = 1.0 - g / 255.0, y = 1.0 - b / 255.0;
    const double gray = std::min({c, m, y});
    // The gray component prints as a neutral mix; black ink takes the given share of it above
    // black-start, at the volume that keeps the mix's density.
    double balance[3], grayDensity = 0;
    ink_model::GreyBalance(&balance[0], &balance[1], &balance[2], &grayDensity);
    // With r = g = b = 51 all three volumes are 0.8. A black-start of 0.3 and a strength of 0.5
    // then replace 0.5 x 0.5 = 0.25 of the gray, and 0.55 stays as the neutral mix.
    const double replaced = source.blackStrength * std::max(0.0, gray - source.blackStart);
    const double mixed = gray - replaced;
    std::map<int32_t, double> volumes;
    volumes[1] = c - gray + balance[0] * mixed;
    volumes[2] = m - gray + balance[1] * mixed;
    volumes[3] = y - gray + balance[2] * mixed;
    volumes[0] = std::min(1.0, replaced * grayDensity / ink_model::TotalDensity(ink_model::InkDensity(0)));
    for (const ColourTableSource::ToneChain& chain : source.chains) {
        const std::vector<double> split = SplitOverChain(volumes[chain.ink], chain.steps);
        // The dark ink is also the chain's last step, so its volume is cleared before the shares
        // are added; otherwise it would count twice.
        volumes[chain.ink] = 0.0;
        for (size_t i = 0; i < split.size(); ++i) volumes[chain.steps[i]] += split[i];
    }
    double total = 0.0, blackTotal = 0.0;
    // Light blacks count as black here, because the test goes by the dark ink of each code. Only
    // inks with an output channel enter the sums.
    for (int32_t ink : source.inks) (ink_model::DarkInkOf(ink) == 0 ? blackTotal : total) += volumes[ink];
    const double limit = source.inkLimit / 100.0;
    // Black keeps its volume and the other inks share what is left. With a limit of 2.5, black at
    // 0.5 and the others at 2.5, the scale is 2.0 / 2.5 = 0.8. Testing total above zero avoids a
    // division by zero.
    const double scale =
        total + blackTotal > limit && total > 0 ? std::max(0.0, (limit - blackTotal) / total) : 1.0;
    // The level tables print a volume proportional to the level: the level is the volume x 255.
    std::vector<uint8_t> out;
    for (int32_t ink : source.inks) {
        out.push_back(ToByte(ink_model::DarkInkOf(ink) == 0 ? volumes[ink] : volumes[ink] * scale));
    }
    return out;
}

bool WriteColourTableBlock(const ColourTableSource& source, std::vector<uint8_t>* block, std::string* error) {
    const int32_t n = source.grid;
    const auto channels = static_cast<int32_t>(source.inks.size() + source.spareInks.size());
    // The position found here later picks the black byte out of each gray cell. Without a black
    // channel the function returns before it touches the block.
    const auto blackChannel = std::find(source.inks.begin(), source.inks.end(), 0);
    if (blackChannel == source.inks.end()) {
        *error = "the inks include no black (code 0)";
        return false;
    }
    // The same levels are stored as the axes and used as the input colours, so each cell belongs
    // exactly to the node it is stored under.
    std::vector<uint8_t> levels(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) levels[i] = static_cast<uint8_t>(NodeLevel(i, n));

    std::vector<uint8_t> clut = {3,
                                 static_cast<uint8_t>(channels),
                                 static_cast<uint8_t>(source.tableType),
                                 static_cast<uint8_t>(n),
                                 static_cast<uint8_t>(n),
                                 static_cast<uint8_t>(n)};
    for (int32_t ink : source.inks) clut.push_back(static_cast<uint8_t>(ink));
    for (int32_t ink : source.spareInks) clut.push_back(static_cast<uint8_t>(ink));
    for (int32_t axis = 0; axis < 3; ++axis) clut.insert(clut.end(), levels.begin(), levels.end());
    std::vector<uint8_t> blackTable;
    // Blue varies fastest and red slowest. A grid of 17 with four channels gives 4913 cells of
    // four bytes, 19652 in all.
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t k = 0; k < n; ++k) {
                const std::vector<uint8_t> cell = SeparateColour(source, levels[i], levels[j], levels[k]);
                clut.insert(clut.end(), cell.begin(), cell.end());
                clut.insert(clut.end(), source.spareInks.size(), 0);
                // The cube's diagonal holds the grays, met from dark to light, so this table gets
                // one entry for each of the n levels.
                if (i == j && j == k) blackTable.push_back(cell[blackChannel - source.inks.begin()]);
            }
        }
    }
    std::vector<uint8_t> dotGain(4);
    HtWriteLe16(dotGain.data(), static_cast<uint16_t>(source.dotGainStart));
    HtWriteLe16(dotGain.data() + 2, static_cast<uint16_t>(source.dotGainEnd));
    std::vector<uint8_t> mlut = {0, 0, 0, 0};  // black table from position 8 (byte 7 adds nothing)
    mlut.insert(mlut.end(), blackTable.begin(), blackTable.end());
    std::vector<uint8_t> gamma(2);
    HtWriteLe16(gamma.data(), static_cast<uint16_t>(source.gamma));

    // Head: "OX", producer text, kind "5" at byte 15; tag directory from byte 20.
    const int32_t tags = source.encoding.empty() ? 5 : 6;
    // The head and the whole directory are reserved before the first PutTag: five tags take 24 +
    // 40 = 64 bytes, so the first payload starts at 64, or at 72 with six tags.
    block->assign(24 + 8 * tags, 0);
    const char head[16] = {'O', 'X', 'r', 'e', 's', 'c', 'o', 'm', 'p', ' ', 'R', 'G', 'B', ' ', ' ', '5'};
    std::copy(head, head + 16, block->begin());
    HtWriteLe32(block->data() + 20, static_cast<uint32_t>(tags));
    PutTag(block, 24, "clut", clut);
    PutTag(block, 32, "cdbg", dotGain);
    PutTag(block, 40, "mdbg", dotGain);
    PutTag(block, 48, "mlut", mlut);
    PutTag(block, 56, "gama", gamma);
    if (!source.encoding.empty()) PutTag(block, 64, "encd", source.encoding);
    return true;
}
