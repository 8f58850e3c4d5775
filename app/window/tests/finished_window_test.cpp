// The window with the shipped English texts and fonts: the wizard's instructions
// name the button beside them and fill each slot with what it stands for; every
// view and dialog shows its whole texts without overlapping labels and fits a
// 1024 x 768 screen; the Manual button opens the shipped guide.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>
#include <QTextBlock>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/panels/about_dlg.h"
#include "app/panels/apply_dlg.h"
#include "app/panels/calib_file_error.h"
#include "app/panels/comment_dlg.h"
#include "app/panels/environment_dlg.h"
#include "app/panels/execute_dlg.h"
#include "app/panels/file_name_dlg.h"
#include "app/panels/information_dlg.h"
#include "app/panels/list_dlg.h"
#include "app/panels/panel_pictures.h"
#include "app/panels/precision_dlg.h"
#include "app/panels/wait_dlg.h"
#include "app/panels/wizard_view_dlg.h"
#include "layout_check.h"
#include "platform/ui/control_id.h"
#include "platform/ui/document_viewer.h"
#include "scoped_env.h"
#include "window_fixture.h"

namespace window_test {
namespace {

namespace fs = std::filesystem;
using platform::ui::FindControl;

// The fixture's installation with the texts, fonts and manual of the shipped data.
class ShippedTexts : public WindowTest {
protected:
    ShippedTexts() {
        const fs::path resources = fs::path(SHIPPED_DATA_DIR) / "Resources";
        fs::copy(resources / "English", machine.folder.Language(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* name : {"L_Const.ini", "Manual.ini"})
            fs::copy_file(resources / name, machine.folder.Resources() / name,
                          fs::copy_options::overwrite_existing);
        fs::copy(resources / "Pictures", machine.folder.Resources() / "Pictures", fs::copy_options::recursive);
    }
    void SetUp() override {
        ASSERT_TRUE(Open());
        window->show();
        QCoreApplication::processEvents();
    }
    QString Instruction() const {
        return static_cast<QLabel*>(FindControl(window->wizardPanel, CWizardViewDlg::kInstructionId))->text();
    }
    QString NextButton() const {
        return static_cast<QPushButton*>(FindControl(window->wizardPanel, CWizardViewDlg::kNextId))->text();
    }
};

// The measuring devices of the installation, as their plug-ins name them, and their kinds.
struct Device {
    const char* name;
    int16_t kind;
};
constexpr Device kDevices[] = {{"Eye-One", 1}, {"Eye-One iSis", 1}, {"Eye-One iO", 1}, {"SpectroScan", 0}};

// A button's text as an instruction names it: "Next >" is "Next".
QString ButtonWord(QString text) {
    return text.remove('&').remove('<').remove('>').trimmed();
}

// Every step of both runs, on a new and an existing entry, with every device:
// the instruction has no empty slot and every "press X" names the button beside it.
TEST_F(ShippedTexts, EveryInstructionNamesTheButtonBesideIt) {
    CWizardViewDlg& panel = *window->wizardPanel;
    panel.instrumentText1 = "A3";
    panel.instrumentText2 = "Extended ink set";
    for (int16_t mode : {0, 1})
        for (int16_t existing : {0, 1})
            for (int16_t step = 0; step <= 8; ++step)
                for (const Device& device : kDevices)
                    for (int16_t flag : {0, 1}) {
                        panel.mode = mode;
                        panel.existing = existing;
                        panel.step = step;
                        panel.deviceKind = device.kind;
                        panel.SetDeviceName(device.name);
                        panel.instrumentFlag = flag;
                        panel.UpdateTexts();
                        const QString text = Instruction();
                        const QString context = QString("mode %1 existing %2 step %3 %4 flag %5: %6")
                                                    .arg(mode)
                                                    .arg(existing)
                                                    .arg(step)
                                                    .arg(device.name)
                                                    .arg(flag)
                                                    .arg(text);
                        EXPECT_FALSE(text.isEmpty()) << context.toStdString();
                        EXPECT_FALSE(text.contains('%')) << context.toStdString();
                        const QString button = ButtonWord(NextButton());
                        const QRegularExpression press("[Pp]ress (\\w[\\w ]*)");
                        for (auto match = press.globalMatch(text); match.hasNext();)
                            EXPECT_TRUE(match.next().captured(1).startsWith(button))
                                << "beside \"" << button.toStdString() << "\": " << context.toStdString();
                    }
}

// The texts the instrument's slots fill, word for word.
TEST_F(ShippedTexts, InstructionsFillThePaperSizeAndTheInkSet) {
    CWizardViewDlg& panel = *window->wizardPanel;
    panel.instrumentText1 = "A3";
    panel.instrumentText2 = "Extended ink set";
    struct Case {
        int16_t mode;
        int16_t step;
        Device device;
        int16_t flag;
        std::string instruction;
    };
    const std::string kPaperColour = " The paper colour of this media is taken into account.";
    const Device kHandHeld = kDevices[0], kReader = kDevices[1], kTable = kDevices[2], kFile = kDevices[3];
    const Case cases[] = {
        {0, 4, kHandHeld, 1, "Load A3 paper of the chosen media, then press Print to print the chart."},
        {1, 4, kHandHeld, 1, "Load A3 paper of the chosen media, then press Print to print the precision chart."},
        {0, 6, kHandHeld, 0, "Press Measure, then measure the A3 chart row by row with the hand-held instrument."},
        {0, 6, kHandHeld, 1,
         "Press Measure, then measure the A3 chart row by row with the hand-held instrument." + kPaperColour},
        {0, 6, kFile, 0, "Press Enter measurements and choose the measurement file of the chart for the Extended ink set."},
        {1, 6, kFile, 1,
         "Press Enter measurements and choose the measurement file of the chart for the Extended ink set." +
             kPaperColour},
        {0, 6, kReader, 0, "Press Measure, then measure the chart as the instrument's window shows."},
        {1, 6, kTable, 1, "Press Measure, then measure the chart as the instrument's window shows."},
    };
    for (const Case& c : cases) {
        panel.mode = c.mode;
        panel.step = c.step;
        panel.SetDeviceName(c.device.name);
        panel.deviceKind = c.device.kind;
        panel.instrumentFlag = c.flag;
        panel.UpdateTexts();
        EXPECT_EQ(Instruction().toStdString(), c.instruction)
            << c.device.name << " step " << c.step << " flag " << c.flag;
    }
}

// ---- a finished window ----

// With LAYOUT_PICTURES set to a folder, each checked window is saved there as a picture.
void ExpectFinished(QWidget& top, const std::string& where) {
    QCoreApplication::processEvents();
    if (const char* folder = std::getenv("LAYOUT_PICTURES"))
        top.grab().save(QString("%1/%2.png").arg(folder, QString::fromStdString(where).replace(' ', '_')));
    QStringList faults = LayoutFaults(top);
    // On a screen the size of an operator's (the runs on 1024 x 768 and 1600 x 1000), the window
    // lies on it whole.
    if (const QScreen* screen = QGuiApplication::primaryScreen();
        screen != nullptr && screen->geometry().width() >= kScreenWidth && top.isWindow() &&
        !screen->availableGeometry().contains(top.frameGeometry()))
        faults << QString("%1 at %2,%3 %4 x %5 leaves the %6 x %7 screen")
                      .arg(top.metaObject()->className())
                      .arg(top.frameGeometry().x())
                      .arg(top.frameGeometry().y())
                      .arg(top.frameGeometry().width())
                      .arg(top.frameGeometry().height())
                      .arg(screen->geometry().width())
                      .arg(screen->geometry().height());
    EXPECT_TRUE(faults.isEmpty()) << where << ":\n  " << faults.join("\n  ").toStdString();
}

// Runs then on dialog once its exec() has shown it (its set-up may dispatch events before).
void WhenShown(QDialog& dialog, std::function<void()> then) {
    QTimer::singleShot(0, &dialog, [&dialog, then] {
        if (dialog.isVisible()) {
            then();
        } else {
            WhenShown(dialog, then);
        }
    });
}

TEST_F(ShippedTexts, EveryViewShowsItsWholeTexts) {
    window->ShowMenuView();
    ExpectFinished(*window, "start menu");
    for (int16_t mode : {0, 1})
        for (int16_t existing : {0, 1}) {
            window->ShowWizardView(mode, existing);
            CWizardViewDlg& panel = *window->wizardPanel;
            panel.instrumentText1 = "A3";
            panel.instrumentText2 = "Extended ink set";
            for (int16_t step = 0; step <= 8; ++step)
                for (const Device& device : kDevices) {
                    window->OnWizardGoToStep(step);
                    panel.step = step;
                    panel.deviceKind = device.kind;
                    panel.SetDeviceName(device.name);
                    panel.UpdateTexts();
                    panel.UpdateButtons();
                    ExpectFinished(*window, "wizard mode " + std::to_string(mode) + " existing " +
                                                std::to_string(existing) + " step " + std::to_string(step) +
                                                " " + device.name);
                }
        }
    for (int16_t mode : {0, 1}) {
        window->ShowManualView(mode, -1);
        ExpectFinished(*window, "manual view mode " + std::to_string(mode));
    }
    window->ShowManageView(-1);
    ExpectFinished(*window, "management view");
    // The list with a chart of each kind drying, counting down the longest time.
    for (const int16_t state : {kCalibStatePrinted, kCalibStatePrecisionPrinted}) {
        auto entry = std::make_unique<LIST_DATA>();
        entry->info.state = state;
        entry->info.calibIndexId = 101;
        const auto id = static_cast<int32_t>(window->entries.size());
        window->listPanel->InsertEntry(*entry, id);
        window->entries.push_back(std::move(entry));
        window->listPanel->SetEntryState(id, state, "120");
    }
    ExpectFinished(*window, "management view with drying charts");
    window->OpenCenterDialog();
    ExpectFinished(*window, "centre view");
    window->CloseCenterDialog();
}

TEST_F(ShippedTexts, EveryDialogShowsItsWholeTextsAndFitsTheScreen) {
    CCalibApp& app = machine.app;
    const LIST_DATA entry{};
    std::vector<std::pair<std::string, std::function<std::unique_ptr<QDialog>()>>> dialogs = {
        {"environment",
         [&] {
             auto dialog = std::make_unique<CEnvironmentDlg>(app, window.get());
             dialog->dryingText = "120";  // the widest drying time
             return dialog;
         }},
        {"file name", [&] { return std::make_unique<CFileNameDlg>(app, window.get()); }},
        {"comment after calibration",
         [&] { return std::make_unique<CCommentDlg>(app, CCommentDlg::kAfterCalibration, window.get()); }},
        {"comment editing", [&] { return std::make_unique<CCommentDlg>(app, CCommentDlg::kEditing, window.get()); }},
        {"apply",
         [&] {
             auto dialog = std::make_unique<CApplyDlg>(app, 101, 0, window.get());
             // The longest value of the bundled models: their longest media name.
             if (auto* list = dynamic_cast<InfoList*>(FindControl(dialog.get(), CApplyDlg::kListId)))
                 list->SetValue(0, "Proofing Semimatte");
             return dialog;
         }},
        {"wait", [&] { return std::make_unique<CWaitDlg>(app, "Please wait", 1000, window.get()); }},
        {"about", [&] { return std::make_unique<CAboutDlg>(app, window->frameGeometry()); }},
    };
    for (int16_t kind : {CCalibFileError::kOtherDriver, CCalibFileError::kOtherSerial, CCalibFileError::kOtherBlackInk})
        dialogs.emplace_back("calibration file error " + std::to_string(kind),
                             [&, kind] { return std::make_unique<CCalibFileError>(app, kind, &entry, window.get()); });
    for (int16_t kind = 0; kind <= 5; ++kind)
        dialogs.emplace_back("information " + std::to_string(kind),
                             [&, kind] { return std::make_unique<CInformationDlg>(app, kind, window.get()); });
    for (uint16_t score : {0, 100, 200, 255})
        dialogs.emplace_back("precision " + std::to_string(score),
                             [&, score] { return std::make_unique<CPrecisionDlg>(app, score, window.get()); });
    // Each box is run as the program runs it, checked once it is up, and closed.
    for (const auto& [name, make] : dialogs) {
        std::unique_ptr<QDialog> dialog = make();
        WhenShown(*dialog, [&dialog, name = name] {
            ExpectFinished(*dialog, name);
            dialog->done(0);
        });
        dialog->exec();
    }
    // The import and export dialogs on a folder holding an exported calibration file.
    const fs::path folder = machine.folder.path() / "exports";
    testing_support::ProgramFolder::Write(folder / "ORVEX One_T78A000000001_dat00000.clb", "x");
    workflow::FileDialogRequest request;
    request.filter = "Calibration files (*.clb)|*.clb||";
    request.defaultExtension = "clb";
    request.startFolder = folder.string();
    for (bool save : {false, true}) {
        const std::string name = save ? "export" : "import";
        bool checked = false;
        std::function<void(int)> whenListed = [&, name](int tries) {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            const auto* list = dialog != nullptr ? dialog->findChild<QTreeView*>("treeView") : nullptr;
            if (list == nullptr || list->model()->rowCount(list->rootIndex()) == 0) {
                if (tries > 0) QTimer::singleShot(10, [&, tries] { whenListed(tries - 1); });
                return;
            }
            dialog->setViewMode(QFileDialog::Detail);
            ExpectFinished(*dialog, name);
            checked = true;
            dialog->reject();
        };
        QTimer::singleShot(0, [&] { whenListed(500); });
        if (save) {
            window->SaveFileDialog(request);
        } else {
            window->OpenFileDialog(request);
        }
        EXPECT_TRUE(checked) << name;
    }
    for (Bool16 cancel : {kFalse, kTrue}) {
        CExecuteDlg progress(app, window.get());
        progress.Start(QString::fromStdString(app.GetText(5002)), cancel, window.get());
        progress.SetMessage(QString::fromStdString(app.GetText(5003)));
        ExpectFinished(progress, "progress" + std::string(cancel != 0 ? " with cancel" : ""));
        progress.Finish();
    }
}

// ---- pictures ----

// The number of colours of a picture: a drawing has many, a plain square two.
int ColourCount(const QPixmap& picture) {
    const QImage image = picture.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST_F(ShippedTexts, PanelsShowTheShippedDrawings) {
    // The start menu's banner, background and row pictures (also the wizard's run
    // pictures), the maintenance buttons and the manual view's two pictures.
    for (int id : {244, 245, 262, 263, 264, 265, 188, 189, 306, 307}) {
        EXPECT_TRUE(fs::is_regular_file(PanelPicturePath(machine.app, id).toStdString())) << id;
        EXPECT_GT(ColourCount(PanelBitmap(machine.app, id, 64, 64)), 4) << id;
    }
    // Without its drawing a picture is still shown, plainly.
    fs::remove_all(machine.folder.Resources() / "Pictures");
    EXPECT_FALSE(PanelBitmap(machine.app, 262, 32, 32).isNull());
}

// ---- the manual ----

TEST_F(ShippedTexts, TheManualButtonsOpenTheShippedGuide) {
    std::vector<std::string> opened;
    SetDocumentOpenerForTesting([&](const std::string& path) { opened.push_back(path); });
    window->OnCommand(kCommandHelp);
    for (int topic = 1; topic <= 18; ++topic) window->OnPanelMessage(WM_OPEN_MANUAL, topic, 0);
    SetDocumentOpenerForTesting(nullptr);
    ASSERT_EQ(opened.size(), 19u);
    for (const std::string& path : opened) {
        EXPECT_EQ(fs::path(path).parent_path(), machine.folder.Language() / "Manual");
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(fs::path(path).extension(), ".html");
    }
}

// The local pages a shown page links to.
QStringList PageLinks(const QTextBrowser& browser) {
    QStringList links;
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString href = it.fragment().charFormat().anchorHref();
            if (!href.isEmpty() && !href.contains(':') && !links.contains(href)) links << href;
        }
    return links;
}

// Waits, with events running, until the guide's own window is up; null when it never comes.
QWidget* GuideWindow() {
    for (int round = 0; round < 2000; ++round) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == platform::ui::kHtmlPageWindowName && top->isVisible()) return top;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return nullptr;
}

// A desktop without xdg-open, and one whose xdg-open finds no browser and ends with its code 3:
// the guide opens in the program's own window, and every link between its pages leads to a page.
TEST_F(ShippedTexts, WithoutABrowserTheGuideOpensInAWindowOfItsOwn) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    for (bool withOpener : {false, true}) {
        if (withOpener) {
            const QString opener = bin.filePath("xdg-open");
            testing_support::ProgramFolder::Write(opener.toStdString(), "#!/bin/sh\nexit 3\n");
            fs::permissions(opener.toStdString(), fs::perms::owner_all);
        }
        platform::test_support::ScopedEnv path("PATH", bin.path().toStdString());
        window->OnCommand(kCommandHelp);
        QWidget* guide = GuideWindow();
        ASSERT_NE(guide, nullptr) << (withOpener ? "xdg-open without a browser" : "no xdg-open");
        EXPECT_TRUE(BoxTexts().empty());
        auto* browser = guide->findChild<QTextBrowser*>();
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(fs::path(browser->source().toLocalFile().toStdString()).filename(), "index.html");
        if (!withOpener) {
            const QStringList links = PageLinks(*browser);
            EXPECT_GE(links.size(), 7);
            const QUrl index = browser->source();
            for (const QString& link : links) {
                browser->setSource(index);
                browser->setSource(index.resolved(QUrl(link)));
                const fs::path shown = browser->source().toLocalFile().toStdString();
                EXPECT_TRUE(fs::is_regular_file(shown)) << link.toStdString();
                EXPECT_FALSE(browser->toPlainText().trimmed().isEmpty()) << link.toStdString();
                // Every page leads back to the contents.
                EXPECT_TRUE(PageLinks(*browser).contains("index.html")) << link.toStdString();
            }
        }
        guide->close();
        QCoreApplication::processEvents();
    }
    // A page that cannot be read is told with its path.
    const std::string missing = (machine.folder.Language() / "Manual" / "gone.html").string();
    window->ShowGuidePage(QString::fromStdString(missing));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_TRUE(BoxTexts()[0].contains(QString::fromStdString(missing))) << BoxTexts()[0].toStdString();
    EXPECT_TRUE(BoxTexts()[0].startsWith("The user's guide cannot be opened.")) << BoxTexts()[0].toStdString();
}

}  // namespace
}  // namespace window_test
