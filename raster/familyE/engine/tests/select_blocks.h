#pragma once
// Selection tables for the tests: a header whose columns follow the row reader's order, rows keyed on
// halftone kind "HT1", horizontal and vertical resolution 720, type "TY4", print-mode id 3 and two
// output bits, and dictionaries in which print-mode value 11 names "Super".

#include <string>

namespace familye::test {

// Columns in the order the row reader walks them.
inline const std::string kHeader =
    "Main\tF2\tF3\tFourth\tsrcProf-ID\tPipe\tKVD-ID\tbKVD-ID\tyosk_dither\tyosk_extbl\tyosk_vinfo\tyosk_tmp\t"
    "HT-ID\tHalftone\tMode\tHRes\tVRes\tType\tModeId\tOUT_BIT\tink_set\tupper\tlower\tleft\tright\t"
    "s1\ts2\ts3\ts4\ts5\tName\n";

inline std::string Row(const std::string& main, const std::string& srcProf, const std::string& mode,
                const std::string& name, const std::string& dot = "300") {
    return main + "\t0\t0\t-1\t" + srcProf + "\t-1\t" + dot + "\t0\t400\t-1\t410\t-1\t7\tHT1\t" + mode +
           "\t720\t720\tTY4\t3\t2\t6pk\t0\t0\t0\t0\ta\tb\tc\td\te\t" + name + "\n";
}

inline const std::string kDictionaries = "HT0\tHT1\tHT2\n10\tFine\tSuper\n" "TY0\tTY1\tTY2\tTY3\tTY4\nMono\n";

inline std::string Table(const std::string& version, const std::string& header, const std::string& rows) {
    return "notes before the version\n//" + version + "\tselection\nskipped line\n" + header + rows + "/end\n" +
           kDictionaries;
}

}  // namespace familye::test
