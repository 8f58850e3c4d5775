// The simulated instruments' own window: what the person does with the instruments
// beside the program. "Press the button" (Space or Enter) presses the hand-held
// instrument's or the scanning table's button, "Insert the sheet" (I) inserts the
// sheet into the chart reader; for each instrument the window shows the sheet that
// lies on it and lets the person lay another from the simulated printers' trays. The
// state file keeps each action for the instrument.

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "devices/eyeone_sim/state.h"
#include "devices/instruments/last_chart.h"

namespace {

using namespace devices;

// How often the trays and the state are looked at again.
constexpr int kRefreshMs = 2000;
constexpr const char* kNewestAsked = "The newest sheet with the chart being measured";

// The trays' sheets, each described once while its file stays as it is.
class Trays {
public:
    const std::vector<instruments::TraySheet>& Refresh() {
        const auto printers = instruments::SimulatedPrintersFolder();
        std::vector<instruments::TraySheet> sheets;
        for (const instruments::LastSheet& sheet : instruments::SheetsOnTrays(printers)) {
            // Describing reads the whole sheet: only a new or reprinted one is read.
            auto& known = known_[sheet.file];
            if (known.sheet != sheet)
                known =
                    instruments::DescribeTraySheet(instruments::MeasuringPlugInsFolder(), printers, sheet);
            sheets.push_back(known);
        }
        sheets_ = std::move(sheets);
        return sheets_;
    }
    const instruments::TraySheet* Find(const std::string& name) const {
        for (const auto& sheet : sheets_)
            if (sheet.name == name) return &sheet;
        return nullptr;
    }

private:
    std::map<std::filesystem::path, instruments::TraySheet> known_;
    std::vector<instruments::TraySheet> sheets_;
};

QString Shown(const instruments::TraySheet& sheet) {
    return QString::fromStdString(sheet.label.model + " " + sheet.label.serial + ", " + sheet.chart +
                                  ", printed " + sheet.label.printedAt);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Simulated instruments");
    auto* layout = new QVBoxLayout(&window);
    auto* status =
        new QLabel("Space presses the button, I inserts the sheet into the chart reader.", &window);
    status->setWordWrap(true);
    auto* press = new QPushButton("&Press the button (Space)", &window);
    auto* insert = new QPushButton("&Insert the sheet (I)", &window);
    layout->addWidget(status);
    layout->addWidget(press);
    layout->addWidget(insert);

    // One row an instrument: the sheet on it and the list to lay another from.
    auto* sheets = new QGridLayout;
    layout->addLayout(sheets);
    struct Row {
        const eyeone_sim::InstrumentName* instrument;
        QLabel* lying;
        QComboBox* choice;
    };
    std::vector<Row> rows;
    for (const auto& instrument : eyeone_sim::kInstruments) {
        const int at = static_cast<int>(rows.size());
        auto* title = new QLabel(QString("%1:").arg(instrument.title), &window);
        auto* lying = new QLabel(&window);
        lying->setWordWrap(true);
        auto* choice = new QComboBox(&window);
        choice->setFocusPolicy(Qt::NoFocus);
        sheets->addWidget(title, 2 * at, 0);
        sheets->addWidget(lying, 2 * at, 1);
        sheets->addWidget(choice, 2 * at + 1, 1);
        rows.push_back({&instrument, lying, choice});
    }

    Trays trays;
    bool filling = false;
    const auto refresh = [&] {
        const auto& onTrays = trays.Refresh();
        const eyeone_sim::State state = eyeone_sim::ReadState();
        filling = true;
        for (Row& row : rows) {
            const std::string chosen = state.Text(eyeone_sim::ChosenSheetKey(*row.instrument));
            const std::string lying = state.Text(eyeone_sim::LyingSheetKey(*row.instrument));
            const std::string lyingName = lying.substr(0, lying.find('|'));
            const std::string shownName = chosen.empty() ? lyingName : chosen;
            const instruments::TraySheet* shown = trays.Find(shownName);
            row.lying->setText(
                shown != nullptr ? Shown(*shown)
                : chosen.empty() ? QString("No sheet yet: it takes the newest with the chart being measured.")
                                 : QString("No sheet."));
            // The list is filled again only when the trays change, so an open list stays as it is.
            if (row.choice->count() != static_cast<int>(onTrays.size()) + 1 ||
                (!onTrays.empty() &&
                 row.choice->itemData(1).toString().toStdString() != onTrays.front().name)) {
                row.choice->clear();
                row.choice->addItem(kNewestAsked, QString());
                for (const auto& sheet : onTrays)
                    row.choice->addItem(Shown(sheet), QString::fromStdString(sheet.name));
            }
            row.choice->setCurrentIndex(std::max(0, row.choice->findData(QString::fromStdString(chosen))));
        }
        filling = false;
    };
    for (Row& row : rows) {
        QObject::connect(
            row.choice, &QComboBox::currentIndexChanged, [&, instrument = row.instrument](int index) {
                if (filling || index < 0) return;
                const Row& changed = *std::find_if(rows.begin(), rows.end(),
                                                   [&](const Row& r) { return r.instrument == instrument; });
                const std::string name = changed.choice->itemData(index).toString().toStdString();
                const bool ok = eyeone_sim::UpdateState({{eyeone_sim::ChosenSheetKey(*instrument), name}});
                status->setText(
                    ok ? QString("%1: %2.").arg(instrument->title, changed.choice->itemText(index))
                       : QString("The instrument's state cannot be written."));
                refresh();
            });
    }
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, refresh);
    timer.start(kRefreshMs);
    refresh();

    int presses = 0;
    int inserts = 0;
    const auto onPress = [&] {
        const bool ok = eyeone_sim::PressButton();
        status->setText(ok ? QString("Button pressed (%1).").arg(++presses)
                           : QString("The instrument's state cannot be written."));
    };
    const auto onInsert = [&] {
        const bool ok = eyeone_sim::InsertSheet();
        status->setText(ok ? QString("Sheet inserted (%1).").arg(++inserts)
                           : QString("The instrument's state cannot be written."));
    };
    QObject::connect(press, &QPushButton::clicked, onPress);
    QObject::connect(insert, &QPushButton::clicked, onInsert);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &window);
        QObject::connect(shortcut, &QShortcut::activated, onPress);
    }
    auto* insertKey = new QShortcut(QKeySequence(Qt::Key_I), &window);
    QObject::connect(insertKey, &QShortcut::activated, onInsert);
    // Space must not also click the focused button: the shortcuts alone act.
    press->setFocusPolicy(Qt::NoFocus);
    insert->setFocusPolicy(Qt::NoFocus);
    window.resize(560, 360);
    window.show();
    return application.exec();
}
