#pragma once
// A resources folder of its own for one test: Printer.ini and model INI files
// written from text, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "models/model_table.h"
#include "temp_folder.h"

namespace models::test_support {

class ModelFolderTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) { temp_.Write(name, text); }
    // Printer.ini listing the drivers in order.
    void WritePrinterIni(const std::vector<std::string>& drivers) {
        std::string text = "PRINTER_NUM=" + std::to_string(drivers.size()) + "\n";
        for (size_t i = 0; i < drivers.size(); ++i)
            text += "PRINTER" + std::to_string(i + 1) + "=" + drivers[i] + "\n";
        Write("Printer.ini", text);
    }
    // A table over one model whose INI file holds text; texts are "T<id>".
    CModelTable LoadOne(const std::string& modelIni) {
        WritePrinterIni({"ORVEX Test"});
        Write("ORVEX Test.ini", modelIni);
        CModelTable table(folder_, [](int32_t id) { return "T" + std::to_string(id); });
        EXPECT_EQ(table.LoadModelTable(), kTrue);
        return table;
    }

    platform::test_support::TempFolder temp_{"models-test"};
    const std::filesystem::path folder_ = temp_.path();
};

}  // namespace models::test_support
