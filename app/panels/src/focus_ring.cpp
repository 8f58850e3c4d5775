/*
 * Moves the keyboard focus from one panel to the next: each view lists its panels in order, and
 * PassFocusAlongRing starts beside the sender and offers them the focus in turn, wrapping at the
 * ends, until one accepts or all the others have refused.
 */
#include "app/panels/focus_ring.h"

#include <algorithm>

#include "app/panels/custom_dialog.h"

std::vector<int> FocusRingOf(int view) {
    switch (view) {
        case kViewStartMenu:
            return {kFocusMenu, kFocusFooter};
        case kViewManual:
            return {kFocusList, kFocusSetting, kFocusManual, kFocusFooter};
        case kViewManage:
            return {kFocusList, kFocusManage, kFocusFooter};
        case kViewCenter:
            return {kFocusCenter, kFocusFooter};
        default:
            if (view >= 0 && view <= kViewLastWizardStep) {
                return {kFocusList, kFocusSetting, kFocusWizardView, kFocusFooter};
            }
            return {};
    }
}

bool PassFocusAlongRing(int view, int sender, bool forward,
                        const std::function<CCustomDialog*(int)>& panelOf) {
    const auto tryPanel = [&](int number) {
        CCustomDialog* panel = panelOf(number);
        return panel != nullptr && panel->TakeFocus(forward ? 1 : 0) != 0;
    };
    // kFocusFileInfo is in none of the rings above, so its two neighbours are fixed here.
    if (sender == kFocusFileInfo) return tryPanel(forward ? kFocusFooter : kFocusManage);
    const std::vector<int> ring = FocusRingOf(view);
    const auto at = std::find(ring.begin(), ring.end(), sender);
    if (at == ring.end()) return false;
    const int count = static_cast<int>(ring.size());
    const int from = static_cast<int>(at - ring.begin());
    for (int step = 1; step < count; ++step) {
        // Adding count keeps backward steps in range: from index 0 of 4, step 1 gives -1 and then
        // 3.
        const int index = ((forward ? from + step : from - step) % count + count) % count;
        if (tryPanel(ring[index])) return true;
    }
    return false;
}
