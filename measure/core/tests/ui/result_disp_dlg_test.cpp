// The result dialog: threshold, patch placement by the display flags, labels, and
// the buttons and keys that end it.

#include "measure/core/ui/result_disp_dlg.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "legend_checks.h"
#include "platform/ui/control_id.h"
#include "temp_folder.h"

namespace {

using platform::test_support::TempFolder;

// The scanning table's flags.
constexpr uint8_t kTableFlags[kDisplayFlagCount] = {0, 1, 0, 0, 1, 1, 0, 1, 1, 0};

constexpr uint8_t kRowMajorFlags[kDisplayFlagCount] = {0, 0, 1, 0, 1, 1, 0, 1, 0, 1};

// A chart of a table of cases: its size, its display flags, and whether it carries a file name.
struct ChartCase {
    int patches;
    int rowLength;
    const uint8_t* flags;
    bool named;
};

struct Chart {
    explicit Chart(int patches, int rowLength, const uint8_t (&flags)[kDisplayFlagCount] = kTableFlags)
        : targets(static_cast<size_t>(patches) * 3, 50.0), measured(targets) {
        record = {};
        CopyField(record.deviceName, "Eye-One iO");
        record.uvFilter = 1;
        record.rowLength = rowLength;
        std::copy(std::begin(flags), std::end(flags), record.displayFlags);
        record.patchCount = patches;
        record.targets = targets.data();
        record.measured = measured.data();
        param.blockSize = kXcrBlockSize;
        CopyField(param.printerModel, "Model X");
    }
    explicit Chart(const ChartCase& c) : Chart(c.patches, c.rowLength) {
        std::copy(c.flags, c.flags + kDisplayFlagCount, record.displayFlags);
        if (c.named) CopyField(record.fileName, "sheet.txt");
    }
    std::vector<double> targets;
    std::vector<double> measured;
    RESULT_DISP_PARAM record;
    XCR_PARAM param{};
};

// Runs the dialog, doing `act` once it is up.
int RunDialog(CResultDispDlg& dialog, std::function<void()> act) {
    QTimer::singleShot(0, &dialog, std::move(act));
    return dialog.DoModal();
}

class ResultDialog : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder_.path() / "Settings");
        settings_.SetLanguageFolder(folder_.path().string());
    }
    void WriteRange(const std::string& value) {
        std::ofstream(folder_.path() / "Settings" / "Settings.ini") << "[Model X]\nCalibRange=" << value << "\n";
    }
    TempFolder folder_;
    CIniCtrl settings_;
};

TEST_F(ResultDialog, ThresholdFromTheSettings) {
    for (const auto& [value, threshold] : std::vector<std::pair<std::string, double>>{
             {"2.5", 2.5}, {"-1", 10.0}, {"", 10.0}, {"0", 0.0}}) {
        WriteRange(value);
        Chart chart(4, 2);
        CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr);
        EXPECT_DOUBLE_EQ(dialog.Threshold(), threshold) << value;
        // The exact colour is out of tolerance only at a threshold of 0.
        EXPECT_EQ(dialog.DeltaEStatus(0, 50, 50, 50), threshold == 0.0 ? kCellOutOfTolerance : kCellInTolerance);
    }
    WriteRange("2.5");
    Chart chart(4, 2);
    CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr);
    EXPECT_EQ(dialog.DeltaEStatus(0, 52.5, 50, 50), kCellOutOfTolerance);
    EXPECT_EQ(dialog.DeltaEStatus(0, 52.4, 50, 50), kCellInTolerance);
    EXPECT_EQ(dialog.DeltaEStatus(-1, 50, 50, 50), kCellNoReading);
}

TEST_F(ResultDialog, ScanningTableLayoutPutsEachRowInAColumnFromTheBottom) {
    struct Case {
        int patch;
        int row;
        int column;
    };
    for (const Case& c : {Case{0, 19, 0}, Case{19, 0, 0}, Case{20, 19, 1}, Case{119, 0, 5}}) {
        Chart chart(120, 20);
        chart.measured[static_cast<size_t>(c.patch) * 3] += 20;  // out of tolerance
        CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr);
        RunDialog(dialog, [&] {
            EXPECT_EQ(dialog.GridRows(), 20);
            EXPECT_EQ(dialog.GridColumns(), 6);
            EXPECT_EQ(dialog.CellSize(), 26);
            for (int row = 0; row < 20; ++row) {
                for (int column = 0; column < 6; ++column) {
                    const bool marked = row == c.row && column == c.column;
                    EXPECT_EQ(dialog.Grid()->CellAt(row, column)->status, marked ? kCellOutOfTolerance : kCellInTolerance)
                        << "patch " << c.patch << " cell " << row << "," << column;
                }
            }
            EXPECT_EQ(dialog.RowLabel(0), "20");
            EXPECT_EQ(dialog.RowLabel(19), "1");
            EXPECT_EQ(dialog.ColumnLabel(0), "A");
            EXPECT_EQ(dialog.ColumnLabel(5), "F");
            dialog.reject();
        });
    }
}

TEST_F(ResultDialog, RowMajorLayout) {
    Chart chart(120, 20, kRowMajorFlags);
    chart.measured[20 * 3] += 20;
    CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr);
    RunDialog(dialog, [&] {
        EXPECT_EQ(dialog.GridRows(), 6);
        EXPECT_EQ(dialog.GridColumns(), 20);
        EXPECT_EQ(dialog.CellSize(), 45);  // 528 / 6 would make the dialog 1 900 wide
        EXPECT_EQ(dialog.Grid()->CellAt(1, 0)->status, kCellOutOfTolerance);
        EXPECT_EQ(dialog.RowLabel(0), "1");
        EXPECT_EQ(dialog.ColumnLabel(0), "T");
        EXPECT_EQ(dialog.ColumnLabel(19), "A");
        dialog.reject();
    });
}

TEST_F(ResultDialog, ButtonsAndKeys) {
    Chart chart(4, 2);
    {
        CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr);
        EXPECT_EQ(RunDialog(dialog,
                      [&] {
                          QTest::keyClick(&dialog, Qt::Key_Return);
                          QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
                          EXPECT_TRUE(dialog.isVisible());
                          static_cast<QPushButton*>(platform::ui::FindControl(&dialog, kIdResultOk))->click();
                      }),
                  1);
    }
    {
        CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr);
        EXPECT_EQ(RunDialog(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), 2);
    }
    {
        CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr);
        EXPECT_EQ(RunDialog(dialog,
                      [&] {
                          static_cast<QPushButton*>(platform::ui::FindControl(&dialog, kIdResultCancel))->click();
                      }),
                  2);
    }
}

TEST_F(ResultDialog, ImportVariantShowsTheFileName) {
    Chart chart(4, 2);
    CopyField(chart.record.fileName, "sheet.txt");
    CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr, kImportResultTexts);
    RunDialog(dialog, [&] {
        QWidget* name = platform::ui::FindControl(&dialog, kIdResultFileName);
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->isVisible());
        EXPECT_EQ(name->property("text").toString(), "sheet.txt");
        EXPECT_EQ(dialog.Grid()->geometry().top(), dialog.CellSize() + 92 + 27);
        dialog.reject();
    });
}

// Charts of few rows or many columns shrink their cells so that the dialog with its
// title bar fits a 1024 x 768 screen; a chart that fits keeps its own cell size.
TEST_F(ResultDialog, EveryChartFitsTheSmallestScreen) {
    // 120 patches in rows of 20 keep 528 / 20; with a file row they need a row's height
    // more. Two rows of four would be 264 a cell; twenty columns of 88, 1 900 wide.
    for (const auto& [chartCase, expectedCellSize] :
         {std::pair{ChartCase{120, 20, kTableFlags, false}, 26}, std::pair{ChartCase{120, 20, kTableFlags, true}, 25},
          std::pair{ChartCase{8, 2, kTableFlags, false}, 190}, std::pair{ChartCase{8, 2, kTableFlags, true}, 181},
          std::pair{ChartCase{120, 20, kRowMajorFlags, false}, 45}}) {
        // Named copies: a lambda cannot capture a structured binding in every compiler of C++20.
        const ChartCase c = chartCase;
        const int cellSize = expectedCellSize;
        Chart chart(c);
        CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr, kImportResultTexts);
        RunDialog(dialog, [&] {
            EXPECT_EQ(dialog.CellSize(), cellSize) << c.patches << " / " << c.rowLength;
            EXPECT_LE(dialog.width(), kResultMaxWidth);
            EXPECT_LE(dialog.height(), kResultMaxHeight);
            const QRect grid = dialog.Grid()->geometry();
            EXPECT_LE(grid.bottom(), platform::ui::FindControl(&dialog, kIdResultOk)->geometry().top());
            dialog.reject();
        });
    }
}

constexpr char kShippedLegend[] =
    "A warning triangle marks a patch whose measured colour lies outside the tolerance; a red cross, a patch that "
    "was not read.";

// The grid's marks are explained under it, beside a triangle, and on hovering the grid.
TEST_F(ResultDialog, TheGridExplainsItsMarks) {
    std::ofstream(folder_.path() / "Settings" / "Localize.ini") << "00000020=" << kShippedLegend << "\n";
    Chart chart(4, 2);
    CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr);
    RunDialog(dialog, [&] {
        EXPECT_EQ(platform::ui::FindControl(&dialog, kIdResultPanel)->toolTip(), kShippedLegend);
        EXPECT_TRUE(dialog.Grid()->testAttribute(Qt::WA_TransparentForMouseEvents));
        ExpectLegendShown(dialog, kShippedLegend);
        dialog.reject();
    });
}

// The legend lies between the grey panel and the buttons in the narrowest and the
// widest windows, with and without the file row, and the window still fits the
// smallest screen; the panel and everything above it keep their places. A chart of
// one column widens its window to hold the buttons and the legend's words.
TEST_F(ResultDialog, TheLegendFitsEveryWindow) {
    std::ofstream(folder_.path() / "Settings" / "Localize.ini") << "00000020=" << kShippedLegend << "\n";
    for (const ChartCase& c : {ChartCase{120, 20, kTableFlags, false}, ChartCase{120, 20, kTableFlags, true},
                               ChartCase{20, 20, kTableFlags, true}, ChartCase{8, 2, kTableFlags, true},
                               ChartCase{120, 20, kRowMajorFlags, false}}) {
        Chart chart(c);
        CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr, kImportResultTexts);
        RunDialog(dialog, [&] {
            SCOPED_TRACE(testing::Message() << c.patches << " / " << c.rowLength << (c.named ? " named" : ""));
            ExpectLegendShown(dialog, kShippedLegend);
            EXPECT_LE(dialog.width(), kResultMaxWidth);
            EXPECT_LE(dialog.height(), kResultMaxHeight);
            const QRect panel = platform::ui::FindControl(&dialog, kIdResultPanel)->geometry();
            EXPECT_EQ(panel.top(), 92 + (c.named ? 27 : 0));
            EXPECT_LT(panel.bottom(), dialog.Legend()->geometry().top());
            EXPECT_EQ(platform::ui::FindControl(&dialog, kIdResultOk)->geometry().top(), dialog.height() - 33);
            for (int button : {kIdResultOk, kIdResultCancel}) {
                EXPECT_TRUE(dialog.rect().contains(platform::ui::FindControl(&dialog, button)->geometry()));
            }
            dialog.reject();
        });
    }
}

// Without a text for the marks there is no legend and no room kept for it.
TEST_F(ResultDialog, NoLegendWithoutItsText) {
    Chart chart(120, 20);
    CResultDispDlg dialog(&chart.param, chart.record, &settings_, nullptr);
    RunDialog(dialog, [&] {
        EXPECT_FALSE(dialog.Legend()->isVisible());
        EXPECT_EQ(platform::ui::FindControl(&dialog, kIdResultPanel)->geometry().bottom() + 1, dialog.height() - 45);
        dialog.reject();
    });
}

}  // namespace
