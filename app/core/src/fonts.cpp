// Fonts: the base font of all windows and the fonts made from it by the sizes and
// styles of Font.ini, cached by their properties.

#include <QFontDatabase>
#include <QWidget>

#include "app/core/calib_app.h"
#include "common/strings.h"
#include "platform/ui/control_id.h"

bool CCalibApp::ApplyFontSpec(FontDescription& font, int fontId) const {
    return ApplyFontSpec(font, fontId, DisplayDpiY());
}

// The key is the id with eight digits: 12 is looked up as "00000012". When the value cannot be
// parsed, the result is false and the description stays untouched.
bool CCalibApp::ApplyFontSpec(FontDescription& font, int fontId, int dpi) const {
    char key[16];
    SPrintfS(key, sizeof key, "%08d", fontId);
    std::string value;
    ReadIniValue(value, "Font.ini", key);
    const std::optional<FontSpec> spec = ParseFontSpec(value);
    if (!spec) return false;
    ApplyFontSpecTo(font, *spec, dpi);
    return true;
}

void CCalibApp::CreateBaseFont(const FontDescription& fallback) {
    std::string wanted;
    ReadIniValue(wanted, "Font.ini", "FONT");
    // The face must be installed under exactly that name; otherwise the whole
    // fallback description is used.
    FontDescription description;
    if (!wanted.empty() && QFontDatabase::families().contains(QString::fromStdString(wanted))) {
        description.face = wanted;
    } else {
        description = fallback;
    }
    // Applied to the chosen face and to the fallback alike; without a valid entry the description
    // stays as it is.
    ApplyFontSpec(description, kBaseFontId);
    baseFontDescription_ = description;
    baseFont = MakeFont(description);
}

// Each font starts from the base description, so CreateBaseFont has to run first. An id without a
// valid entry gets the base font itself.
const QFont& CCalibApp::GetFont(int fontId) {
    FontDescription description = baseFontDescription_;
    if (!ApplyFontSpec(description, fontId)) return baseFont;
    // Ids with the same properties share one cached font. Height -16, weight 400 and no styles
    // give "fffffff040000".
    char key[64];
    SPrintfS(key, sizeof key, "%x%d%d%d", static_cast<unsigned>(description.height), description.weight,
             description.italic ? 1 : 0, description.underline ? 1 : 0);
    auto found = fontCache.find(key);
    if (found == fontCache.end()) found = fontCache.emplace(key, MakeFont(description)).first;
    return found->second;
}

void CCalibApp::DeleteAppFont() {
    baseFont = QFont();
    baseFontDescription_ = {};
}

// The two arrays run in parallel and must both hold count elements. Controls that the dialog does
// not have are skipped.
void CCalibApp::SetDlgItemTexts(QWidget* dialog, const int* controlIds, const int* textIds, int count) const {
    for (int i = 0; i < count; ++i) {
        if (QWidget* control = platform::ui::FindControl(dialog, controlIds[i])) {
            platform::ui::SetControlText(control, QString::fromStdString(GetText(textIds[i])));
        }
    }
}

// Pairs the arrays as SetDlgItemTexts does; GetFont fills the cache on the way, so this method is
// not const.
void CCalibApp::SetDlgItemFonts(QWidget* dialog, const int* controlIds, const int* fontIds, int count) {
    for (int i = 0; i < count; ++i) {
        if (QWidget* control = platform::ui::FindControl(dialog, controlIds[i])) {
            control->setFont(GetFont(fontIds[i]));
            control->update();
        }
    }
}
