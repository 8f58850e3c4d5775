/*
 * Runs one command of the tool: it reads the whole input file, builds or checks the resource in
 * memory, and writes the output only after that has succeeded. Most commands share one function
 * signature and are looked up by name, while pack and header-table have their own paths. Failures
 * are reported on the caller's stream, and the exit code tells a wrong command line (2) from a
 * failed run (1).
 */
#include "commands.h"

#include "b_colour_table_source.h"
#include "b_header_table_source.h"
#include "b_key_table_source.h"
#include "b_phase_source.h"
#include "colour_table_source.h"
#include "d_ic_sources.h"
#include "dither_matrix_source.h"
#include "engine/header_table.h"
#include "engine/rc_pack.h"
#include "engine_resource_source.h"
#include "level_table_source.h"
#include "platform/atomic_file.h"
#include "source_lines.h"
#include "sv_resource_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool ReadFile(const std::string& path, Bytes* bytes) {
    return platform::ReadWholeFile(path, *bytes) == 0;
}

// A failed run leaves the old resource, or none, never a half-written one.
bool WriteFile(const std::string& path, const Bytes& bytes) {
    return platform::WriteFileAtomically(path, bytes.data(), bytes.size()) == 0;
}

// Returns the exit code as well, so that a caller can print the text and leave in one statement.
int Usage(std::ostream& messages) {
    messages << "usage: rescomp pack [--planar] INPUT OUTPUT\n"
                "       rescomp level-table SOURCE OUTPUT\n"
                "       rescomp header-table SOURCE OUTPUT\n"
                "       rescomp colour-table SOURCE OUTPUT\n"
                "       rescomp dither-matrix SOURCE OUTPUT\n"
                "       rescomp ht-id SOURCE OUTPUT\n"
                "       rescomp sv-resource SOURCE OUTPUT\n"
                "       rescomp engine-resource SOURCE OUTPUT\n"
                "       rescomp b-header-table SOURCE OUTPUT\n"
                "       rescomp b-colour-table SOURCE OUTPUT\n"
                "       rescomp b-phases SOURCE OUTPUT\n"
                "       rescomp b-key-table SOURCE OUTPUT\n"
                "       rescomp d-ic-header-table SOURCE OUTPUT\n"
                "       rescomp ic-header-table SOURCE OUTPUT\n"
                "       rescomp ic-data SOURCE OUTPUT\n"
                "       rescomp usv-table SOURCE OUTPUT\n";
    return 2;
}

// The last step of each command; success is reported only once the output has been written.
int Finish(const std::string& output, const Bytes& bytes, std::ostream& messages) {
    if (WriteFile(output, bytes)) return 0;
    messages << "rescomp: cannot write " << output << "\n";
    return 1;
}

// The first halftone resource of a method-1 job: the method asks for it by the colour table's HT-ID
// and does not read it. 16 bytes: "OX", "HT-ID method", the method digit and the kind 'H'.
bool WriteHtIdBlock(const std::string& text, Bytes* block, std::string* error) {
    // Minus one stands for no statement seen, because 0 is a valid method.
    int method = -1;
    for (const SourceLine& line : SplitSourceLines(text)) {
        double value = 0;
        // The word count is tested first, so words[1] exists when it is read. The range 0 to 2
        // keeps the method to a single digit in the block.
        if (line.words.size() != 2 || line.words[0] != "method" || !ParseNumber(line.words[1], &value) ||
            value < 0 || value > 2) {
            *error = "line " + std::to_string(line.number) + ": expected 'method 0|1|2'";
            return false;
        }
        // If the statement is repeated, the last one counts.
        method = static_cast<int>(value);
    }
    if (method < 0) {
        *error = "no method";
        return false;
    }
    // These 14 characters fill bytes 0 to 13, which is what puts the digit and the kind at their
    // fixed positions. Changing the text's length would move both.
    const std::string head = "OXHT-ID method";
    block->assign(head.begin(), head.end());
    block->push_back(static_cast<uint8_t>('0' + method));  // byte 14
    block->push_back('H');                                 // byte 15: the kind
    return true;
}

using SourceWriter = bool (*)(const std::string& text, Bytes* block, std::string* error);

// The header table of the engine core's text-configured colour engine, checked under its own rules.
bool IcHeaderTable(const std::string& text, Bytes* block, std::string* error) {
    // Binds the rule set, so that the checked writer fits the common signature.
    return WriteCheckedKeyTableBlock(CmIcHeaderRules{}, text, block, error);
}

bool ColourTable(const std::string& text, Bytes* block, std::string* error) {
    ColourTableSource source;
    // The writer runs only on a source the parser has accepted, since it relies on the checked
    // ranges. The error text comes from whichever of the two failed.
    return ParseColourTableSource(text, &source, error) && WriteColourTableBlock(source, block, error);
}

bool DitherMatrix(const std::string& text, Bytes* block, std::string* error) {
    DitherMatrixSource source;
    return ParseDitherMatrixSource(text, &source, error) && WriteDitherMatrixBlock(source, block, error);
}

bool LevelTable(const std::string& text, Bytes* block, std::string* error) {
    LevelTableSource table;
    return ParseLevelTableSource(text, &table, error) && WriteLevelTableBlock(table, block, error);
}

// Maps a command name to its writer. Null means that no text writer exists, which is also the
// answer for pack and header-table, so RunRescomp tests those two names itself. A new text command
// needs a line here and one in the usage text.
SourceWriter WriterOf(const std::string& command) {
    if (command == "level-table") return LevelTable;
    if (command == "colour-table") return ColourTable;
    if (command == "dither-matrix") return DitherMatrix;
    if (command == "ht-id") return WriteHtIdBlock;
    if (command == "sv-resource") return WriteSvResourceBlock;
    if (command == "engine-resource") return WriteEngineResourceBlock;
    if (command == "b-header-table") return WriteFamilyBHeaderTableBlock;
    if (command == "b-colour-table") return WriteFamilyBColourTableBlock;
    if (command == "b-phases") return WriteFamilyBPhaseBlock;
    if (command == "b-key-table") return WriteFamilyBKeyTableBlock;
    if (command == "d-ic-header-table") return WriteFamilyDIcHeaderTableBlock;
    if (command == "ic-header-table") return IcHeaderTable;
    if (command == "ic-data") return WriteIcDataBlock;
    if (command == "usv-table") return WriteUsvTable;
    return nullptr;
}

}  // namespace

int RunRescomp(const std::vector<std::string>& args, std::ostream& messages) {
    // The first argument is the command, not the program's name. The test for an empty list must
    // come first, as the others read args[0].
    if (args.empty() || (args[0] != "pack" && args[0] != "header-table" && !WriterOf(args[0]))) {
        return Usage(messages);
    }
    std::vector<std::string> operands(args.begin() + 1, args.end());
    // The option counts only directly after the command. "pack --planar IN OUT" leaves two
    // operands once it is removed, while "pack IN OUT --planar" still has three and ends in the
    // usage text.
    const bool planar = !operands.empty() && operands.front() == "--planar";
    if (planar) operands.erase(operands.begin());
    // Other commands refuse the option instead of ignoring it.
    if (operands.size() != 2 || (planar && args[0] != "pack")) return Usage(messages);
    const std::string& input = operands[0];
    const std::string& output = operands[1];
    Bytes source;
    if (!ReadFile(input, &source)) {
        messages << "rescomp: cannot read " << input << "\n";
        return 1;
    }

    if (args[0] == "pack") {
        Bytes block;
        // The packer returns 0 on success, unlike the writers below, which return true.
        if (RcPackBlock(source.data(), source.size(), planar, &block) != 0) {
            messages << "rescomp: " << input << " is not a channel table of a known form\n";
            return 1;
        }
        return Finish(output, block, messages);
    }
    // A null writer can only mean header-table at this point, since unknown names were turned away
    // at the start and pack has already returned.
    if (SourceWriter writer = WriterOf(args[0])) {
        Bytes block;
        std::string error;
        if (!writer(std::string(source.begin(), source.end()), &block, &error)) {
            messages << "rescomp: " << input << ": " << error << "\n";
            return 1;
        }
        return Finish(output, block, messages);
    }
    // header-table: written unchanged once the engine's reader accepts it.
    CmHeaderTable table;
    // Only the reader's verdict matters here; the table it fills is not used afterwards.
    if (!CmLutReadHeaderTable(source.data(), source.size(), &table)) {
        messages << "rescomp: " << input << ": not a valid header table\n";
        return 1;
    }
    // Passes on the input bytes themselves, so the output is identical to the input.
    return Finish(output, source, messages);
}
