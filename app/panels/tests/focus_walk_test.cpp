/*
 * Checks how Tab and Shift+Tab move the focus between panels that share one window. A key press
 * goes to the focused edit; when the focus would leave its panel, the window receives
 * WM_PANEL_FOCUS, records it and lets PassFocusAlongRing ask the other panels through TakeFocus.
 * The tests then compare the name of the focused edit, and often the last message, with what the
 * ring of the view demands. The window must be active before any key is sent, or no widget has the
 * focus.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <map>
#include <memory>

#include "app/panels/custom_dialog.h"
#include "app/panels/focus_ring.h"
#include "app/panels/panel_messages.h"
#include "panel_test_support.h"

namespace {

// A panel with a row of edits that takes the focus on its first or last enabled one.
class EditPanel : public CCustomDialog {
public:
    // Each edit is named after its panel and position, so "2.1" is the second edit of panel 2; the
    // tests compare these names. CollectTabList comes last, when the edits already exist.
    EditPanel(QWidget* parent, int number, int edits) : CCustomDialog(0, parent, number) {
        for (int i = 0; i < edits; ++i) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QString("%1.%2").arg(number).arg(i));
            edit->setGeometry(5 + 60 * i, 5, 50, 20);
            this->edits.push_back(edit);
        }
        CollectTabList();
    }
    // Going backward it tries the edits from the end, 2, 1, 0 for three of them, so that Shift+Tab
    // enters a panel on its last control. kFalse, also for a panel without edits, tells the ring
    // to try the next panel.
    Bool16 TakeFocus(Bool16 forward) override {
        for (size_t k = 0; k < edits.size(); ++k) {
            QLineEdit* edit = edits[forward ? k : edits.size() - 1 - k];
            if (edit->isEnabled()) {
                edit->setFocus(Qt::OtherFocusReason);
                return kTrue;
            }
        }
        return kFalse;
    }
    std::vector<QLineEdit*> edits;
};

// The main window's part: it passes the focus along the ring of its view.
class RingWindow : public QWidget, public PanelHost {
public:
    explicit RingWindow(int view) : view_(view) { resize(800, 200); }
    EditPanel* Add(int number, int edits) {
        auto* panel = new EditPanel(this, number, edits);
        panel->setGeometry(static_cast<int>(panels.size()) * 150, 0, 150, 40);
        panels[number] = panel;
        return panel;
    }
    // wParam is the number of the panel that the focus leaves; lParam is 1 for forward, and any
    // other value counts as backward. Other messages are only recorded.
    intptr_t OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override {
        messages.push_back({message, wParam, lParam});
        if (message == WM_PANEL_FOCUS) {
            PassFocusAlongRing(view_, static_cast<int>(wParam), lParam == 1, [this](int n) -> CCustomDialog* {
                const auto found = panels.find(n);
                return found == panels.end() ? nullptr : found->second;
            });
        }
        return 0;
    }
    struct Message {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
        bool operator==(const Message&) const = default;
    };
    std::map<int, EditPanel*> panels;
    std::vector<Message> messages;

private:
    int view_;
};

QString FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString("none");
}

// A failed assertion here ends only this helper, not the test that called it.
void Tab(bool forward = true) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
}

struct WizardFixture {
    RingWindow window{3};  // a wizard view: ring 1, 2, 3, 4
    WizardFixture() {
        window.Add(kFocusList, 2);
        window.Add(kFocusSetting, 3);
        EditPanel* view = window.Add(kFocusWizardView, 1);
        view->edits[0]->setEnabled(false);  // takes no focus
        window.Add(kFocusFooter, 2);
        ShowActive(window);
        window.panels[kFocusList]->TakeFocus(kTrue);
    }
};

// The three Tabs from "2.0" pass "2.1" and "2.2" and then leave the panel; the two from "4.0" pass
// "4.1" and wrap. The last message therefore names the footer, 4, as its sender.
TEST(FocusWalk, TabWalksThroughThePanelsOfTheRingAndWraps) {
    WizardFixture f;
    ASSERT_EQ(FocusName(), "1.0");
    Tab();
    EXPECT_EQ(FocusName(), "1.1");
    EXPECT_TRUE(f.window.messages.empty());  // inside the panel: no message
    Tab();
    EXPECT_EQ(FocusName(), "2.0");
    EXPECT_EQ(f.window.messages.back(), (RingWindow::Message{WM_PANEL_FOCUS, 1, 1}));
    Tab();
    Tab();
    Tab();  // the wizard view has no enabled control: on to the footer
    EXPECT_EQ(FocusName(), "4.0");
    Tab();
    Tab();  // from the footer's last control back to the first panel
    EXPECT_EQ(FocusName(), "1.0");
    EXPECT_EQ(f.window.messages.back(), (RingWindow::Message{WM_PANEL_FOCUS, 4, 1}));
}

// The first Shift+Tab leaves panel 1 at its front, so the ring wraps to the footer and enters it
// at its end, "4.1".
TEST(FocusWalk, ShiftTabWalksBackwardAndWraps) {
    WizardFixture f;
    Tab(false);
    EXPECT_EQ(FocusName(), "4.1");
    EXPECT_EQ(f.window.messages.back(), (RingWindow::Message{WM_PANEL_FOCUS, 1, 0}));
    Tab(false);
    EXPECT_EQ(FocusName(), "4.0");
    Tab(false);
    EXPECT_EQ(FocusName(), "2.2");  // skipping the wizard view
    f.window.panels[kFocusSetting]->edits[1]->setEnabled(false);
    Tab(false);
    EXPECT_EQ(FocusName(), "2.0");  // a disabled control is passed over
}

// The focus has to stay on "8.1": were the sending panel offered the focus again, its TakeFocus
// would move it to "8.0". The single message shows that the window was asked once and did not
// loop.
TEST(FocusWalk, FocusStaysWhenNoOtherPanelTakesIt) {
    RingWindow window(kViewCenter);  // ring 8, 4
    window.Add(kFocusCenter, 2);
    EditPanel* footer = window.Add(kFocusFooter, 1);
    footer->edits[0]->setEnabled(false);
    ShowActive(window);
    window.panels[kFocusCenter]->edits[1]->setFocus();
    Tab();
    EXPECT_EQ(FocusName(), "8.1");
    EXPECT_EQ(window.messages.size(), 1u);
    // Once the footer can take it, Tab from the footer comes back to the centre dialog's first control.
    footer->edits[0]->setEnabled(true);
    Tab();
    EXPECT_EQ(FocusName(), "4.0");
    Tab();
    EXPECT_EQ(FocusName(), "8.0");
}

TEST(FocusWalk, RingsOfTheViews) {
    EXPECT_EQ(FocusRingOf(kViewStartMenu), (std::vector<int>{0, 4}));
    EXPECT_EQ(FocusRingOf(kViewManual), (std::vector<int>{1, 2, 5, 4}));
    EXPECT_EQ(FocusRingOf(kViewManage), (std::vector<int>{1, 6, 4}));
    EXPECT_EQ(FocusRingOf(kViewCenter), (std::vector<int>{8, 4}));
    // Steps 0 to 8 share one ring, which is why the wizard fixture can use 3 for any of them.
    for (int step = 0; step <= 8; ++step) EXPECT_EQ(FocusRingOf(step), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(FocusRingOf(12).empty());

    // A sender outside the ring is ignored; the file-information panel hands on directly.
    RingWindow window(kViewManage);
    window.Add(kFocusList, 1);
    window.Add(kFocusManage, 1);
    window.Add(kFocusFooter, 1);
    ShowActive(window);
    window.panels[kFocusList]->TakeFocus(kTrue);
    // The messages are sent by hand here. Panel 2 is not in the ring 1, 6, 4, so nothing moves;
    // the file-information panel is not in it either, yet leads forward to 4 and backward to 6.
    window.OnPanelMessage(WM_PANEL_FOCUS, kFocusSetting, 1);
    EXPECT_EQ(FocusName(), "1.0");
    window.OnPanelMessage(WM_PANEL_FOCUS, kFocusFileInfo, 1);
    EXPECT_EQ(FocusName(), "4.0");
    window.OnPanelMessage(WM_PANEL_FOCUS, kFocusFileInfo, 0);
    EXPECT_EQ(FocusName(), "6.0");
}

// A plain QDialog would close on Escape, and a panel that did so would vanish from the main
// window.
TEST(FocusWalk, PanelIgnoresEnterAndEscape) {
    RingWindow window(kViewStartMenu);
    EditPanel* panel = window.Add(kFocusMenu, 1);
    window.show();
    panel->edits[0]->setFocus();
    QTest::keyClick(panel->edits[0], Qt::Key_Escape);
    QTest::keyClick(panel->edits[0], Qt::Key_Return);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->TemplateId(), 0);
    // The base class itself takes no focus, so a panel that does not override TakeFocus is passed
    // over by the ring.
    EXPECT_FALSE(CCustomDialog(0, &window, kFocusFileInfo).TakeFocus(kTrue));
}

}  // namespace
