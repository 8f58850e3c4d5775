// The main window's boxes and file dialogs as the workflow asks for them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <utility>
#include <vector>

#include "app/panels/center_dlg.h"
#include "app/panels/environment_dlg.h"
#include "platform/ui/control_id.h"
#include "platform/ui/file_dialog.h"
#include "scoped_env.h"
#include "window_fixture.h"

namespace window_test {
namespace {

// The dialogs under test are modal and hold up the call that opens them, so a test arranges the
// answer first and makes the call second: a zero timer for a file dialog, machine.boxes for a
// message box. What the window then returned, stored or showed is checked after the call has come
// back.
class WorkflowHost : public WindowTest {
protected:
    // A fatal assertion in SetUp makes gtest skip the test body, so the tests can use window
    // without checking it.
    void SetUp() override { ASSERT_TRUE(Open()); }
    // Answers the file dialog that comes up: chooses name in its folder, or cancels.
    void AnswerFileDialog(const QString& name) {
        // The timer fires only when an event loop runs, which here is the loop of the modal dialog
        // itself, so this has to be queued before the dialog is opened. The name is captured by
        // value because the lambda runs after AnswerFileDialog has returned.
        QTimer::singleShot(0, [name] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Only Qt's own widget dialog can be driven by selectFile and accept as below.
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(name);
            // QFileDialog declares accept as protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
};

TEST_F(WorkflowHost, FileDialogsGiveTheChosenPathOrNothing) {
    const std::filesystem::path folder = machine.folder.path() / "files";
    // The file has to be there before the dialog opens, since an existing file is going to be
    // chosen.
    testing_support::ProgramFolder::Write(folder / "dat00001.clb", "x");
    workflow::FileDialogRequest request;
    request.filter = "T82 (*.clb)|*.clb||";
    request.defaultExtension = "clb";
    request.startFolder = folder.string();

    AnswerFileDialog("dat00001.clb");
    EXPECT_EQ(window->OpenFileDialog(request), (folder / "dat00001.clb").string());
    AnswerFileDialog({});
    // Cancelling gives no value at all, which a caller can tell from an empty path.
    EXPECT_EQ(window->OpenFileDialog(request), std::nullopt);

    request.fileName = "proposal.clb";
    // The name typed has no extension and replaces the proposed one; the default extension "clb"
    // turns "copy" into "copy.clb".
    AnswerFileDialog("copy");
    EXPECT_EQ(window->SaveFileDialog(request), (folder / "copy.clb").string());
}

// The import dialog, a plug-in's file dialog and the centre view start in a folder that exists, with
// no file name filled in: the desktop's documents folder, or the home folder on a desktop without one,
// also when the remembered folder has gone.
TEST_F(WorkflowHost, FileDialogsAndTheCentreStartInAFolderThatExists) {
    const std::filesystem::path home = machine.folder.path() / "home";
    std::filesystem::create_directories(home / "Dokumente");
    // The folders expected below depend on the environment, so HOME and the documents settings of
    // the account running the test must not show through.
    platform::test_support::ScopedEnv homeVariable("HOME", home.string());
    platform::test_support::ScopedEnv configHome("XDG_CONFIG_HOME", std::nullopt);
    platform::test_support::ScopedEnv documentsVariable("XDG_DOCUMENTS_DIR", std::nullopt);
    platform::test_support::ScopedEnv ownDocuments("TRESSELON_DOCUMENTS_DIR", std::nullopt);
    machine.app.currentSerial = "A000000001";
    // The round without a documents folder has to come first, because the user-dirs.dirs file
    // written in the second round stays in place.
    for (bool configured : {false, true}) {
        if (configured)
            testing_support::ProgramFolder::Write(home / ".config" / "user-dirs.dirs",
                                                  "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
        const QString expected = QString::fromStdString((configured ? home / "Dokumente" : home).string());
        const std::string what = configured ? "with a documents folder" : "without one";
        // Nothing creates "gone", so both remembered folders are missing in either round.
        std::strcpy(window->envSet.importFolder, (home / "gone").c_str());
        std::strcpy(window->envSet.centerFolder, (home / "gone").c_str());
        std::vector<std::pair<QString, QString>> shown;  // the folder and the file name each dialog showed
        // Queues one look at the next file dialog: it records folder and file name, then rejects
        // the dialog so that the blocked call returns. It is needed once before each dialog, as
        // the timer fires a single time.
        const auto look = [&shown] {
            QTimer::singleShot(0, [&shown] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                // "fileNameEdit" is the object name of the name field inside Qt's dialog. If it
                // were not found, "?" is recorded, so the check for an empty name fails instead of
                // passing unnoticed.
                const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                shown.emplace_back(dialog->directory().absolutePath(), name != nullptr ? name->text() : "?");
                dialog->reject();
            });
        };
        look();
        window->OnPanelMessage(WM_IMPORT_FILE, 0, 0);
        look();
        // This request starts two levels below home, and neither of them exists.
        platform::ui::GetOpenFileName({window.get(), QString::fromStdString((home / "gone" / "Documents").string()),
                                       QString(), "Measurements|*.txt|"});
        // A dialog that never came up would leave its entry out, and the loop below would pass
        // without having checked it.
        ASSERT_EQ(shown.size(), 2u) << what;
        for (const auto& [folder, name] : shown) {
            EXPECT_EQ(folder, expected) << what;
            EXPECT_EQ(name, "") << what;
        }
        window->OpenCenterDialog();
        // The centre dialog is still open when OpenCenterDialog returns, so its controls can be
        // read and clicked directly; only its folder dialog needs a queued look.
        const auto* centreFolder =
            qobject_cast<QLineEdit*>(platform::ui::FindControl(window->centerDialog, CCenterDlg::kFolderId));
        EXPECT_EQ(centreFolder->text().toStdString(), expected.toStdString()) << what;
        // Its folder dialog, on a folder typed in that is not there.
        qobject_cast<QLineEdit*>(platform::ui::FindControl(window->centerDialog, CCenterDlg::kFolderId))
            ->setText(QString::fromStdString((home / "typed").string()));
        look();
        qobject_cast<QAbstractButton*>(platform::ui::FindControl(window->centerDialog, CCenterDlg::kBrowseId))->click();
        ASSERT_EQ(shown.size(), 3u) << what;
        // Entries 0 and 1 come from the import and plug-in dialogs, so the browse dialog is entry
        // 2.
        EXPECT_EQ(shown[2].first.toStdString(), expected.toStdString()) << what;
        // The next round opens the dialog anew and expects another folder in it.
        window->CloseCenterDialog();
    }
}

TEST_F(WorkflowHost, QuestionsUseTheirButtonsAndIcons) {
    using namespace platform::ui;
    EXPECT_FALSE(window->Ask(workflow::kAskKeepPoorMatch));  // the default button is No
    machine.boxes.Answer(IDYES);
    EXPECT_TRUE(window->Ask(workflow::kAskKeepPoorMatch));
    machine.boxes.Answer(IDCANCEL);
    EXPECT_FALSE(window->Ask(workflow::kAskReplaceFile));
    const auto shown = machine.boxes.Shown();
    // The first question was asked twice, so the replace question is entry 2.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "T808");
    EXPECT_EQ(shown[0].flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    EXPECT_EQ(shown[2].flags, MB_OKCANCEL | MB_ICONWARNING);
    EXPECT_EQ(shown[2].caption, "Title");
}

TEST_F(WorkflowHost, AWorkerThreadsBoxIsShownOnTheGuiThread) {
    // The GUI thread keeps serving events while the worker waits for its box.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        window->ShowError(709);
        done = true;
    });
    while (!done) QCoreApplication::processEvents();
    worker.join();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"T709"});
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

TEST_F(WorkflowHost, DeletingTheSelectedEntryRemovesItsFileAndRow) {
    window->ShowWizardView(0, 1);
    const std::filesystem::path folder = machine.folder.path() / "calibrations";
    for (int i = 0; i < 2; ++i) {
        auto entry = std::make_unique<LIST_DATA>();
        entry->info.state = 2;
        entry->info.calibIndexId = 102;
        const std::filesystem::path file = folder / ("dat0000" + std::to_string(i) + ".clb");
        testing_support::ProgramFolder::Write(file, "x");
        std::snprintf(entry->path, sizeof entry->path, "%s", file.c_str());
        // The row goes in at the index the entry is about to get in the vector, so rows and
        // entries stay in step.
        window->InsertEntry(*entry, i);
        window->entries.push_back(std::move(entry));
    }
    window->SelectEntry(0);
    machine.boxes.Answer(platform::ui::IDOK);
    EXPECT_EQ(window->OnPanelMessage(WM_DELETE_ENTRY, 0, 0), 2);  // the remaining entry's state
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"T902"});
    EXPECT_FALSE(std::filesystem::exists(folder / "dat00000.clb"));
    ASSERT_EQ(window->entries.size(), 1u);
    // The former second entry has moved up to index 0 and is now the selected one; its path below
    // proves that the right entry was removed.
    EXPECT_EQ(window->GetSelectedEntry(), 0);
    EXPECT_STREQ(window->entries[0]->path, (folder / "dat00001.clb").c_str());
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

TEST_F(WorkflowHost, EnvironmentCommandStoresTheDialogsValuesInTheBlock) {
    // The handler has to be in place before OnCommand, which returns only once the dialog has
    // closed.
    AnswerModal<CEnvironmentDlg>([](CEnvironmentDlg& dialog) {
        qobject_cast<QAbstractButton*>(platform::ui::FindControl(&dialog, CEnvironmentDlg::kFahrenheitId))
            ->click();
        qobject_cast<QLineEdit*>(platform::ui::FindControl(&dialog, CEnvironmentDlg::kDryingEditId))
            ->setText("45");
        // OK counts only from the button itself, which takes the focus when pressed.
        QApplication::setActiveWindow(&dialog);
        // A real mouse press is needed here: click(), as used on the unit button, does not move
        // the focus.
        QTest::mouseClick(platform::ui::FindControl(&dialog, CEnvironmentDlg::kOkId), Qt::LeftButton);
    });
    window->OnCommand(kCommandEnvironment);
    EXPECT_EQ(window->envSet.temperatureUnit, 1);
    EXPECT_EQ(window->envSet.dryingMinutes, 45);
    // The running program keeps its unit and drying time until the next start.
    EXPECT_EQ(machine.app.temperatureUnit, 0u);
    // The program holds the drying time as text, while the block holds it as a number.
    EXPECT_EQ(machine.app.dryingMinutes, "30");
}

}  // namespace
}  // namespace window_test
