/*
 * Writes measured Lab values as a tab-separated text file with a header, a data format section and
 * one line per patch. The header lines depend on the measuring device: its name is mapped to a
 * known instrument name, and it also sets the row length from which the sample names are formed.
 * The whole text is built in memory and handed over in a single write.
 */
#include "workflow/measure/measurement_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "common/strings.h"
#include "platform/atomic_file.h"

namespace workflow {
namespace {

// Searched from the top by prefix, so the longer "Eye-One" names must stay ahead of the plain
// "eye-one", which would match them too.
inline constexpr const char* kInstruments[] = {"DTP20",   "DTP70",   "Eye-One iO", "Eye-One iSis",
                                               "eye-one", "iCColor", "SpectroScan"};
inline constexpr int32_t kRowLength = 22;

// One line in the file's form: printf text with "\n" written as CR LF.
std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    VSPrintfS(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string out;
    for (const char* c = buffer; *c != '\0'; ++c) {
        if (*c == '\n') out += '\r';
        out += *c;
    }
    return out;
}

}  // namespace

MeasurementFileInfo MeasurementInfoOf(const LIST_DATA& entry) {
    // Filter value 2 is the only one that becomes UV cut; all others are written as "No".
    MeasurementFileInfo info{entry.info.patchCount, {}, static_cast<int16_t>(entry.info.filter == 2 ? 1 : 0)};
    StrNCpyS(info.deviceName, sizeof info.deviceName, entry.info.deviceName, sizeof info.deviceName - 1);
    return info;
}

// Case is ignored and the table's spelling is returned: "EYE-ONE IO 2" gives "Eye-One iO", and
// "Eye-One Pro" gives "eye-one". A name that matches no row is returned unchanged.
std::string MeasurementInstrument(const char* deviceName) {
    for (const char* row : kInstruments) {
        if (StrNICmp(deviceName, row, std::strlen(row)) == 0) return row;
    }
    return deviceName;
}

int32_t MeasurementRowLength(const char* deviceName, int32_t patchCount) {
    // Other devices have 22 patches to a row. For the DTP70 the 22 is the number of full rows
    // instead, so 100 patches give rows of 4.
    if (StrICmp(deviceName, "DTP70") != 0) return kRowLength;
    // Fewer than 22 patches would give rows of none.
    return patchCount / kRowLength > 0 ? patchCount / kRowLength : 1;
}

Bool16 WriteMeasurementFile(const char* path, MeasurementFileInfo info, const double* measured) {
    if (path == nullptr || path[0] == '\0' || info.patchCount <= 0 || measured == nullptr) return kFalse;
    // The extra byte ends the name with a zero even when it fills its field completely.
    char device[sizeof info.deviceName + 1] = {};
    std::memcpy(device, info.deviceName, sizeof info.deviceName);
    try {
        const int32_t rowLength = MeasurementRowLength(device, info.patchCount);
        std::string text;
        text += Line("LGOROWLENGTH %d\n", rowLength);
        text += Line("INSTRUMENTATION\t%c%s%c\n", '"', MeasurementInstrument(device).c_str(), '"');
        // The octal escape is the degree sign as a single Latin-1 byte, so the file is not UTF-8.
        text += Line("MEASUREMENT_SOURCE\tFilter=%s\tIllumination=D50\tObserverAngle=2\260\tWhiteBase=Abs\n",
                     info.uvCut ? "UVCut" : "No");
        text += Line("KEYWORD\t%cSampleID%c\nKEYWORD\t%cSampleName%c\n", '"', '"', '"', '"');
        text += Line("BEGIN_DATA_FORMAT\nSampleID\tSampleName\tLab_L\tLab_a\tLab_b\nEND_DATA_FORMAT\n");
        text += Line("NUMBER_OF_SETS\t%d\n", info.patchCount);
        text += Line("BEGIN_DATA\n");
        for (int32_t p = 0; p < info.patchCount; ++p) {
            const double* lab = measured + static_cast<size_t>(p) * 3;
            // Ids count from 1, and the name is a row letter with a position. With rows of 22, p =
            // 23 is id 24 and sample B2, from 23 / 22 = 1 and 23 % 22 + 1 = 2.
            text += Line("%d\t%c%d\t%.2f\t%.2f\t%.2f\n", p + 1, 'A' + p / rowLength, p % rowLength + 1,
                         static_cast<double>(static_cast<float>(lab[0])),
                         static_cast<double>(static_cast<float>(lab[1])),
                         static_cast<double>(static_cast<float>(lab[2])));
        }
        text += Line("END_DATA\n");
        // Whole or not at all: a reader or a killed writer never leaves half a file.
        return platform::WriteFileAtomically(path, text.data(), text.size()) == 0 ? kTrue : kFalse;
    } catch (const std::exception&) {
        return kFalse;
    }
}

}  // namespace workflow
