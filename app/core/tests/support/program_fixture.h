#pragma once
// Fixtures for tests of the program: a program folder with a small installation
// whose texts name their ids ("T700" for text 700), beside the shared fixtures
// (a fresh machine root, scoped environment variables).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "temp_folder.h"
#include "temp_machine_root.h"

namespace testing_support {

using platform::test_support::FreshMachineRoot;
using platform::test_support::ScopedEnv;
using platform::test_support::TempFolder;

// A program folder with Resources/, the English language folder and every file
// start-up requires. Texts of Localize.ini read "T<id>"; L_Const.ini holds text
// 1 only, so that a missing Localize.ini leaves text 700 empty.
class ProgramFolder {
public:
    ProgramFolder() : folder_("tresselon_program") {
        std::filesystem::create_directories(Settings());
        Write(Resources() / "Printer.ini", "PRINTER_NUM=0\n");
        Write(Resources() / "L_Const.ini", "00000001=C1\n");
        Write(Resources() / "Manual.ini", "");
        Write(Settings() / "Font.ini", "FONT=DejaVu Sans\n99999999=9\n");
        Write(Settings() / "Settings.ini", "");
        std::string texts = "00000002=Fixture Title\n";
        for (int id : {63,  103, 104, 105, 106, 700, 702, 703, 704, 709, 710, 713,
                       714, 717, 718, 720, 721, 722, 723, 724, 725, 735, 736}) {
            texts += Key(id) + "=T" + std::to_string(id) + "\n";
        }
        for (int bit = 0; bit <= 22; ++bit)
            texts += Key(21000 + bit) + "=T" + std::to_string(21000 + bit) + "\n";
        Write(Settings() / "Localize.ini", texts);
    }

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path Resources() const { return path() / "Resources"; }
    std::filesystem::path Language() const { return Resources() / "English"; }
    std::filesystem::path Settings() const { return Language() / "Settings"; }

    static std::string Key(int id) {
        char key[16];
        snprintf(key, sizeof key, "%08d", id);
        return key;
    }
    static void Write(const std::filesystem::path& file, std::string_view text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Appends lines to a file of the installation.
    static void Append(const std::filesystem::path& file, std::string_view text) {
        std::ofstream(file, std::ios::binary | std::ios::app) << text;
    }

private:
    TempFolder folder_;
};

}  // namespace testing_support
