#include "commands.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/header_table.h"
#include "engine/rc_pack.h"
#include "level_table_source.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool ReadFile(const std::string& path, Bytes* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes through a temporary file so that a failed run leaves no half-written resource.
bool WriteFile(const std::string& path, const Bytes& bytes) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int Usage(std::ostream& messages) {
    messages << "usage: rescomp pack [--planar] INPUT OUTPUT\n"
                "       rescomp level-table SOURCE OUTPUT\n"
                "       rescomp header-table SOURCE OUTPUT\n";
    return 2;
}

int Finish(const std::string& output, const Bytes& bytes, std::ostream& messages) {
    if (WriteFile(output, bytes)) return 0;
    messages << "rescomp: cannot write " << output << "\n";
    return 1;
}

}  // namespace

int RunRescomp(const std::vector<std::string>& args, std::ostream& messages) {
    if (args.empty() || (args[0] != "pack" && args[0] != "level-table" && args[0] != "header-table")) {
        return Usage(messages);
    }
    std::vector<std::string> operands(args.begin() + 1, args.end());
    const bool planar = !operands.empty() && operands.front() == "--planar";
    if (planar) operands.erase(operands.begin());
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
        if (RcPackBlock(source.data(), source.size(), planar, &block) != 0) {
            messages << "rescomp: " << input << " is not a channel table of a known form\n";
            return 1;
        }
        return Finish(output, block, messages);
    }
    if (args[0] == "level-table") {
        LevelTableSource table;
        Bytes block;
        std::string error;
        if (!ParseLevelTableSource(std::string(source.begin(), source.end()), &table, &error) ||
            !WriteLevelTableBlock(table, &block, &error)) {
            messages << "rescomp: " << input << ": " << error << "\n";
            return 1;
        }
        return Finish(output, block, messages);
    }
    // header-table: written unchanged once the engine's reader accepts it.
    CmHeaderTable table;
    if (!CmLutReadHeaderTable(source.data(), source.size(), &table)) {
        messages << "rescomp: " << input << ": not a valid header table\n";
        return 1;
    }
    return Finish(output, source, messages);
}
