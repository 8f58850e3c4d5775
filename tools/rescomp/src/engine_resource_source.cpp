/*
 * Builds one engine resource from readable text. The text is split into statements, the first of
 * them picks the kind, and each kind pairs a description type with the function that lists its
 * fields and the one that writes its bytes. Build runs those in turn: it fills the description
 * from the remaining statements, then writes it, and stops with false at the first step that
 * fails.
 */
#include "engine_resource_source.h"

#include "calibration_source.h"
#include "correction_curve_source.h"
#include "fd_screen_source.h"
#include "fe_colour_source.h"
#include "fe_screen_source.h"
#include "ht0_resource_source.h"
#include "ic_colour_table_source.h"
#include "stage_source.h"

namespace {

// Parses the statements after the kind into a description, then writes it.
template <typename Source, typename MakeFields, typename Write>
bool Build(const std::vector<SourceLine>& lines, MakeFields makeFields, Write write,
           std::vector<uint8_t>* block, std::string* error) {
    // A field that no statement sets keeps the description's default. makeFields takes this
    // object's address, so it has to stay alive until the statements are applied.
    Source source;
    // Index 1 skips the kind statement. The block is not passed on here, so a parse failure leaves
    // it as it was.
    if (!ApplySourceLines(makeFields(&source), lines, 1, error)) return false;
    return write(source, block, error);
}

}  // namespace

bool WriteEngineResourceBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
    const std::vector<SourceLine> lines = SplitSourceLines(text);
    // The empty test comes first because the others read lines[0]. Exactly two words are needed,
    // so 'kind screen 2' is refused.
    if (lines.empty() || lines[0].words.size() != 2 || lines[0].words[0] != "kind") {
        *error = "the first statement must name the kind ('kind ic-colour-table', ...)";
        return false;
    }
    const std::string& kind = lines[0].words[1];
    // Source appears in no parameter of Build and cannot be deduced, so each call names it; it
    // must be the type that both functions take.
    if (kind == "resource-list")
        return Build<Ht0ResourceListSource>(lines, Ht0ResourceListFields, WriteHt0ResourceList, block, error);
    if (kind == "threshold-matrix")
        return Build<Ht0MatrixSource>(lines, Ht0MatrixFields, WriteHt0Matrix, block, error);
    if (kind == "tone-record") {
        // This writer returns its bytes instead of a status, so the lambda gives it the signature
        // Build calls.
        const auto write = [](const Ht0ToneRecordSource& s, std::vector<uint8_t>* out, std::string*) {
            *out = WriteHt0ToneRecord(s);
            return true;
        };
        return Build<Ht0ToneRecordSource>(lines, Ht0ToneRecordFields, write, block, error);
    }
    if (kind == "ic-colour-table")
        return Build<IcColourTableSource>(lines, IcColourTableFields, WriteIcColourTable, block, error);
    if (kind == "correction-curves")
        return Build<CorrectionCurveSource>(lines, CorrectionCurveFields, WriteCorrectionCurves, block,
                                            error);
    if (kind == "calibration-header")
        return Build<CalibrationHeaderSource>(lines, CalibrationHeaderFields, WriteCalibrationHeader, block,
                                              error);
    if (kind == "calibration-tables")
        return Build<CalibrationTablesSource>(lines, CalibrationTablesFields, WriteCalibrationTables, block,
                                              error);
    if (kind == "stage-index")
        return Build<StageIndexSource>(lines, StageIndexFields, WriteStageIndex, block, error);
    if (kind == "stage-curves")
        return Build<StageCurvesSource>(lines, StageCurvesFields, WriteStageCurves, block, error);
    if (kind == "screen") return Build<FdScreenSource>(lines, FdScreenFields, WriteFdScreen, block, error);
    if (kind == "screen-phases") return Build<FdPhaseSource>(lines, FdPhaseFields, WriteFdPhases, block, error);
    if (kind == "dot-order")
        return Build<FdDotOrderSource>(lines, FdDotOrderFields, WriteFdDotOrder, block, error);
    if (kind == "screen-set")
        return Build<FeScreenSetSource>(lines, FeScreenSetFields, WriteFeScreenSet, block, error);
    if (kind == "packed-matrix")
        return Build<FePackedMatrixSource>(lines, FePackedMatrixFields, WriteFePackedMatrix, block, error);
    if (kind == "colour-tags") return Build<FeColourSource>(lines, FeColourFields, WriteFeColour, block, error);
    *error = "unknown kind '" + kind + "'";
    return false;
}
