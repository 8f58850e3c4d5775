#pragma once
// A resources folder of its own for one test: Printer.ini and model INI files
// written from text, removed afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "models/model_table.h"

namespace models::test_support {

class ModelFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "models-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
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

    std::filesystem::path folder_;
};

}  // namespace models::test_support
