#pragma once
// Fixtures for tests of the program: a fresh machine root and a program folder
// with a small installation whose texts name their ids ("T700" for text 700).

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testing_support {

inline std::filesystem::path MakeTempFolder(const char* prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// Points TRESSELON_MACHINE_ROOT at a fresh folder for the fixture's lifetime.
class FreshMachineRoot {
public:
    FreshMachineRoot() : path_(MakeTempFolder("tresselon_root")) {
        setenv("TRESSELON_MACHINE_ROOT", path_.c_str(), 1);
    }
    ~FreshMachineRoot() {
        unsetenv("TRESSELON_MACHINE_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FreshMachineRoot(const FreshMachineRoot&) = delete;
    FreshMachineRoot& operator=(const FreshMachineRoot&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the fixture's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) {
            old_ = old;
            hadOld_ = true;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (hadOld_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

// A program folder with Resources/, the English language folder and every file
// start-up requires. Texts of Localize.ini read "T<id>"; L_Const.ini holds text
// 1 only, so that a missing Localize.ini leaves text 700 empty.
class ProgramFolder {
public:
    ProgramFolder() : path_(MakeTempFolder("tresselon_program")) {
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
    ~ProgramFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path Resources() const { return path_ / "Resources"; }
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
    std::filesystem::path path_;
};

}  // namespace testing_support
