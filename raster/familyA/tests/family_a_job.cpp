/*
 * Prepares charts and measures results for tests that print whole jobs. A grey ramp goes in as the
 * chart, and the decoded dots of the print are summed into one ink figure per patch, so a test can
 * check that darker patches carry more ink. Separately, the model's ini file is read into lists of
 * paper codes and print modes to run through.
 */
#include "family_a_job.h"

#include <cstdlib>
#include <sstream>

#include "common/ini_reader.h"
#include "ink_model.h"

namespace front_test {

void WriteGreyRamp(const std::filesystem::path& path, int steps, int columns, int rows) {
    WriteRgbChart(path, steps * columns, rows, [&](int x, int) {
        // Dividing x by columns first gives a whole patch one level. Five steps give 255, 192,
        // 128, 64 and 0. At least two steps are needed, as one would divide by zero.
        const auto level = static_cast<uint8_t>(255 - 255 * (x / columns) / (steps - 1));
        return Rgb{level, level, level};
    });
}

std::vector<double> PatchCoverage(const std::map<int, std::vector<std::vector<uint8_t>>>& picture, int steps,
                                  int columns, int bits) {
    // The ink code of each channel the decoder files the planes under.
    static constexpr int32_t kChannelInk[8] = {1, 2, 3, 0, 4, 5, 7, 11};
    std::vector<double> coverage(steps);
    for (const auto& [y, line] : picture) {
        for (size_t c = 0; c < line.size() && c < 8; ++c) {
            const double density = ink_model::RelativeDensity(kChannelInk[c]);
            // Stops at the ramp's edge or the plane's end, whichever comes first, so x / columns
            // stays below steps.
            for (int x = 0; x < steps * columns && x < static_cast<int>(line[c].size()); ++x) {
                // The sum is not averaged and grows with patch size, so only patches of equal size
                // compare.
                coverage[x / columns] += ink_model::DotVolume(line[c][x], bits) * density;
            }
        }
    }
    return coverage;
}

namespace {

// The reader looks forward from where it stands, so each key is looked up from the file's start.
std::vector<int32_t> Integers(const std::filesystem::path& file, const std::string& section, const std::string& key) {
    CIniReader ini;
    EXPECT_TRUE(ini.IniOpen(file.c_str())) << file;
    // Zeroed so that a failed lookup, which does not stop the function, yields an empty list.
    char value[kIniLineSize] = {};
    EXPECT_EQ(ini.IniGetSectionValue(section.c_str(), key.c_str(), value), 0) << section << " " << key;
    std::vector<int32_t> numbers;
    std::stringstream items(value);
    for (std::string item; std::getline(items, item, ',');) {
        char* end = nullptr;
        const long number = std::strtol(item.c_str(), &end, 10);
        // Items that do not start with a number are dropped and shift the positions: "A, 5, 7"
        // gives 5 at index 0.
        if (end != item.c_str()) numbers.push_back(static_cast<int32_t>(number));
    }
    return numbers;
}

}  // namespace

ModelChoices ReadModelChoices(const std::filesystem::path& modelFile) {
    const std::filesystem::path& ini = modelFile;
    ModelChoices choices;
    const int sources = Integers(ini, "PAPER SOURCE", "PaperSourceNum").at(0);
    for (int s = 1; s <= sources; ++s) {
        choices.paperCodes.push_back(Integers(ini, "PAPER SOURCE", "PaperSource" + std::to_string(s)).back());
    }
    const int media = Integers(ini, "MEDIA TYPE", "MediaTypeNum").at(0);
    for (int m = 1; m <= media; ++m) {
        const std::string section = "Media" + std::to_string(m);
        const int32_t id = Integers(ini, section, "MediaID").at(0);
        const int modes = Integers(ini, section, "ModeNum").at(0);
        for (int k = 1; k <= modes; ++k) {
            const std::vector<int32_t> mode = Integers(ini, section, "Mode" + std::to_string(k));
            // The mode's first number is skipped; the next two are the resolutions.
            choices.modes.push_back({id, mode.at(1), mode.at(2)});
        }
    }
    return choices;
}

}  // namespace front_test
