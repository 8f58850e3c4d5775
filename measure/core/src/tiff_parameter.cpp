/*
 * Builds the packed item buffer behind CHART_TIFF_INFO from a model's settings file and colour
 * table. Build walks the INFO sections in order, reads each through Section, fetches colour rows
 * with ObjectColours and keeps the outcome in one Item slot per section. A second pass appends the
 * filled slots to the caller's byte vector and links them. A section that cannot be completed is
 * dropped without failing the build, and a colour lookup failure can leave its detail in
 * param->errorDetail. info ends up pointing into the vector, so the vector must stay alive and
 * unresized while info is in use.
 */
#include "measure/core/tiff_parameter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "measure/core/meas_file.h"

namespace {

constexpr size_t kMaxTitle = 259;

// The section of one item and its number values.
class Section {
public:
    Section(const CIniCtrl& settings, std::string path, int number)
        : settings_(settings), path_(std::move(path)), name_("INFO" + std::to_string(number)) {}
    std::string Text(const char* key) const { return settings_.GetSectionValue(path_, name_, key); }
    // Text that does not start with a number reads as 0. Only the low 16 bits are kept: "40000"
    // becomes -25536 here, and Unit turns the same bits back into 40000.
    int16_t Int(const char* key) const { return static_cast<int16_t>(std::atoi(Text(key).c_str())); }
    uint16_t Unit(const char* key) const { return static_cast<uint16_t>(Int(key)); }
    double Real(const char* key) const { return std::atof(Text(key).c_str()); }

private:
    const CIniCtrl& settings_;
    std::string path_;
    std::string name_;
};

// The integer part of a start x, taken modulo 65536.
double WholeModulo65536(double value) {
    // The limit keeps the cast to int64_t within range, as converting a larger or non-finite
    // double is undefined. 70000.7 becomes 70000 and then 4464; -1.5 becomes -1 and then 65535.
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return 0.0;
    return static_cast<double>(static_cast<uint16_t>(static_cast<int64_t>(value)));
}

// Stops at the shorter of valueCount and the row's width; the remaining elements of colour keep
// what they had.
void CopyColour(const GradRow& row, int valueCount, int32_t* colour) {
    for (int i = 0; i < valueCount && i < kGradColumns; ++i) colour[i] = row[static_cast<size_t>(i)];
}

}  // namespace

// One slot per INFO section, with type choosing which of the four payloads is written out. A slot
// still at -1 is skipped, which is how dropped sections and recolour entries merged into an
// earlier slot vanish from the output.
struct CTiffParameter::Item {
    int16_t type = -1;  // -1: no item
    int16_t code = 0;   // colour-replacement groups
    ChartPatchBlock patchBlock;
    ChartText text;
    ChartRecolour recolour;
    ChartPicture picture;
};

namespace {

// Object n's colour rows; on a failure the detail goes to the block and the
// reader's or -15 result is returned.
int ObjectColours(const CTiffGradFile& grad, int number, XCR_PARAM* param, std::vector<GradRow>& rows) {
    TiffGradObject object;
    int32_t detail = 0;
    int result = grad.MapErrorFlags(grad.FindObject(&object, number), &detail);
    // Only -15 goes on to the block that stores the detail; other failures return at once and
    // leave param->errorDetail alone.
    if (result != 0 && result != -15) return result;
    if (result == 0 && object.number != number) {
        detail |= 0x10000;
        result = -15;
    }
    // The two checks exclude each other, since the first one changes result. Refusing an object
    // without colours here is what lets Build ask for its first row.
    if (result == 0 && object.colourCount <= 0) {
        detail |= 0x20000;
        result = -15;
    }
    if (result != 0) {
        param->errorDetail |= detail;
        return result;
    }
    const int rowsResult = grad.GetObjectRows(rows, object.firstRow, object.colourCount);
    return rowsResult == 0 ? 0 : grad.MapErrorFlags(rowsResult, &param->errorDetail);
}

}  // namespace

int CTiffParameter::Build(XCR_PARAM* param, CHART_TIFF_INFO* info, const std::string& localizePath,
                          const std::string& modelFolder, const ChartLayout& layout,
                          std::vector<uint8_t>& items) {
    if (param == nullptr || info == nullptr) return kXcrInvalidCall;
    // valueCount bounds the loops that copy colour values, so it is limited before any use. The
    // byte count must agree with four bytes for each entry of values.
    if (layout.valueBytes != static_cast<int64_t>(layout.values.size()) * 4 || layout.valueCount < 0 ||
        layout.valueCount > kChartColourValues) {
        return kXcrInvalidCall;
    }
    const std::string settingsPath = modelFolder + "/TiffSettings.ini";
    // A negative count would turn into a huge table size, so it becomes 0. With no items Build
    // still succeeds and hands back a null item pointer.
    const int itemCount = std::max(0, std::atoi(settings_.GetKeyValue(settingsPath, "NOIF").c_str()));

    CTiffGradFile grad;
    if (const int read = grad.Read((modelFolder + "/TiffGrad.txt").c_str(), layout.fieldSelection.c_str());
        read != 0) {
        int32_t detail = 0;
        const int mapped = grad.MapErrorFlags(read, &detail);
        // Overwrites the detail, whereas ObjectColours adds its bits to what is already there.
        param->errorDetail = detail;
        return mapped;
    }

    std::vector<Item> table(static_cast<size_t>(itemCount));
    const int valueCount = layout.valueCount;
    // n counts from 1 because it names both the section, INFO1 onwards, and the object looked up
    // in the colour table; the slot index is n - 1.
    for (int n = 1; n <= itemCount; ++n) {
        const Section section(settings_, settingsPath, n);
        Item& item = table[static_cast<size_t>(n - 1)];
        const int16_t type = section.Int("IFNO");
        const int16_t code = section.Int("CBID");
        std::vector<GradRow> rows;
        if (type == kChartItemPatchBlock && code >= 0 && code <= 2) {
            ChartPatchBlock& block = item.patchBlock;
            block.startUnit = section.Unit("UNNO");
            block.startX = WholeModulo65536(section.Real("PTSX"));
            block.startY = section.Real("PTSY");
            block.sizeUnit = section.Unit("PTUN");
            block.patchWidth = section.Real("PATW");
            block.patchHeight = section.Real("PATH");
            block.gapAfterPatch = section.Int("GAPR");
            block.gapAfterRun = section.Int("GAPB");
            block.fill = section.Int("FILL");
            block.orderX = section.Int("ORDX");
            block.orderY = section.Int("ORDY");
            block.runsAreRows = section.Int("DIRS");
            block.firstRow = static_cast<uint16_t>(layout.firstRow);
            block.firstColumn = static_cast<uint16_t>(layout.secondOffset);
            block.valueCount = static_cast<uint16_t>(valueCount);
            // Code 0 takes its patches from the layout and needs no colour object. Codes 1 and 2
            // take theirs from the rows of object n and get an outline.
            if (code == 0) {
                block.runLength = static_cast<uint16_t>(layout.rowLength);
                block.patchCount = layout.chartPatchCount;
                block.outlineWidth = 0;
                block.values = layout.values;
            } else {
                // Leaving early is enough to drop the section: item.type is set only at the end of
                // a branch, so the half-filled block is never written.
                if (ObjectColours(grad, n, param, rows) != 0) continue;
                std::vector<size_t> picks;
                if (code == 1) {
                    // Ten patches, patch i in the colour row named by digit i of the code.
                    for (size_t i = 0; i < 10; ++i) {
                        const char digit = layout.colourCode[i];
                        // A code starting "3071" picks rows 3, 0, 7 and 1; a character that is not
                        // a digit picks row 0.
                        picks.push_back(digit >= '0' && digit <= '9' ? static_cast<size_t>(digit - '0') : 0);
                    }
                } else {
                    for (size_t k = 0; k < rows.size(); ++k) picks.push_back(k);
                }
                bool missing = false;
                for (size_t k : picks) {
                    // One absent row drops the whole block, not just its patch: digit 7 with only
                    // five rows leaves no item at all.
                    if (k >= rows.size()) {
                        missing = true;
                        break;
                    }
                    for (int v = 0; v < valueCount; ++v)
                        block.values.push_back(rows[k][static_cast<size_t>(v)]);
                }
                if (missing) continue;
                // The picked patches form a single run, so the run length equals the patch count.
                block.runLength = static_cast<uint16_t>(picks.size());
                block.patchCount = static_cast<int32_t>(picks.size());
                block.outlineWidth = 2;
            }
            // Four bytes per value: ten patches of four values each give 40 values and 160 bytes.
            block.valueBytes = static_cast<int32_t>(block.values.size() * 4);
            item.type = kChartItemPatchBlock;
        } else if (type == kChartItemText && (code == 3 || code == 4)) {
            ChartText& text = item.text;
            text.fontSize = section.Int("FONS");
            text.alignment = section.Int("POSX");
            text.startUnit = section.Unit("UNNO");
            text.startX = section.Real("STSX");
            text.startY = section.Real("STSY");
            text.boxUnit = section.Unit("WRUN");
            text.boxWidth = section.Real("WRTW");
            text.boxHeight = section.Real("WRTH");
            text.rotation = section.Int("ROTA");
            text.valueCount = static_cast<uint16_t>(valueCount);
            if (ObjectColours(grad, n, param, rows) != 0) continue;
            // Only the first row colours the text; further rows of the object are ignored.
            CopyColour(rows.front(), valueCount, text.colour);
            const std::string ids = section.Text("LOID");
            if (code == 4) {
                text.text = settings_.GetText(localizePath, std::atoi(ids.c_str()));
            } else {
                // Test-chart id, comma, check-chart id.
                const size_t comma = ids.find(',');
                // With "812,813" the check chart gets "813" and the test chart "812". Without a
                // comma find returns npos, and substr(0, npos) gives the whole string to both.
                const std::string id = comma != std::string::npos && param->checkChartFlag == 1
                                           ? ids.substr(comma + 1)
                                           : ids.substr(0, comma);
                // Bounded by the array size, so an index that fills the array without a terminator
                // is still read correctly.
                const std::string entryIndex(param->calibIndex,
                                             strnlen(param->calibIndex, sizeof param->calibIndex));
                text.text = settings_.GetText(localizePath, std::atoi(id.c_str())) + " " +
                            settings_.GetKeyValue(settingsPath, "PMID") +
                            settings_.GetKeyValue(settingsPath, "PRID") +
                            settings_.GetKeyValue(settingsPath, "LANG") + entryIndex +
                            settings_.GetKeyValue(settingsPath, "CTRV");
                // The limit counts bytes and applies to this composed title only, not to the plain
                // text of code 4.
                if (text.text.size() > kMaxTitle) text.text.resize(kMaxTitle);
            }
            item.type = kChartItemText;
        } else if (type == kChartItemRecolour && code >= 10) {
            ChartRecolourEntry entry;
            entry.RESX = section.Int("RESX");
            entry.RESY = section.Int("RESY");
            entry.startUnit = section.Unit("UNNO");
            entry.startX = section.Real("WRSX");
            entry.startY = section.Real("WRSY");
            entry.sizeUnit = section.Unit("WRUN");
            entry.width = section.Real("WRTW");
            entry.height = section.Real("WRTH");
            entry.valueCount = static_cast<uint16_t>(valueCount);
            // Row 0 is the colour to find and row 1 its replacement, so an object with fewer than
            // two rows gives no entry.
            if (ObjectColours(grad, n, param, rows) != 0 || rows.size() < 2) continue;
            CopyColour(rows[0], valueCount, entry.findColour);
            CopyColour(rows[1], valueCount, entry.replaceColour);
            Item* group = nullptr;
            // Entries with the same code share one item. If sections 4 and 6 both have code 12,
            // the entry of section 6 joins slot 4 and slot 6 stays empty. A slot is opened only
            // when none matches, so at most one candidate exists per code.
            for (int earlier = 0; earlier < n - 1; ++earlier) {
                Item& candidate = table[static_cast<size_t>(earlier)];
                if (candidate.type == kChartItemRecolour && candidate.code == code) group = &candidate;
            }
            if (group == nullptr) {
                group = &item;
                group->type = kChartItemRecolour;
                group->code = code;
            }
            group->recolour.entries.push_back(entry);
        } else if (type == kChartItemPicture && code >= 5) {
            item.picture.unit = section.Unit("UNNO");
            item.picture.x = section.Real("WRSX");
            item.picture.y = section.Real("WRSY");
            item.picture.path = layout.chartImageFile;
            item.type = kChartItemPicture;
        }
    }

    items.clear();
    std::vector<size_t> starts;
    for (const Item& item : table) {
        if (item.type < 0) continue;
        // Records the byte offset at which this item begins, before the append moves the end of
        // the buffer. Offsets stay valid when the vector grows, which pointers would not.
        starts.push_back(items.size());
        switch (item.type) {
            case kChartItemPatchBlock:
                AppendChartItem(items, item.patchBlock);
                break;
            case kChartItemText:
                AppendChartItem(items, item.text);
                break;
            case kChartItemRecolour:
                AppendChartItem(items, item.recolour);
                break;
            // Only pictures arrive here: the loop above sets no other type, and empty slots were
            // skipped.
            default:
                AppendChartItem(items, item.picture);
                break;
        }
    }
    LinkChartItems(items, starts);
    // Taken after the last append, because growing the vector may move its storage.
    info->items = items.empty() ? nullptr : items.data();
    info->itemBytes = static_cast<int32_t>(items.size());
    // Clearing first leaves zeros after a path shorter than the field.
    std::memset(info->basePath, 0, sizeof info->basePath);
    std::memcpy(info->basePath, param->chartImagePath,
                strnlen(param->chartImagePath, sizeof param->chartImagePath));
    info->scaleX = 1;
    info->scaleY = 1;
    info->growFlag = 0;
    return kXcrSuccess;
}
