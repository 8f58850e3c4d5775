/*
 * Shows a precision score as a marker on a gauge, with a passed or failed verdict and an OK
 * button. The constructor does all the work: it makes the controls, applies the common popup
 * set-up, computes the marker position and has the application paint the gauge. The score is not
 * changed afterwards by the code here.
 */
#include "app/panels/precision_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/core/calib_app.h"
#include "app/panels/popup_layout.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 156;
constexpr int kGaugeWidth = 248;
constexpr int kFullScore = 255;
constexpr int kPassScore = 64;
constexpr int kGoodText = 94;
constexpr int kBadText = 95;
constexpr int kOkText = 57;
constexpr int kPassedText = 8101;
constexpr int kFailedText = 8102;

}  // namespace

// Turns a score into a pixel position on the 248 pixel gauge. Low scores snap to the middle of one
// of two bands; higher ones are placed in proportion.
int GaugeMarkerPosition(int score, uint16_t operationMode) {
    // Rounded to whole numbers, band is 32 and upper is 19 + 64 = 83.
    const double band = RoundDecimal(kFullScore / 8.0, 0);
    const double upper = RoundDecimal((kFullScore - 2 * band) / 10.0, 0) + 2 * band;
    const double scale = static_cast<double>(kGaugeWidth) / kFullScore;
    // In these modes a full score is put at 207 instead of the 248 the scale would give.
    if (operationMode >= 3 && operationMode <= 6 && score == kFullScore) return 207;
    const double halfBand = RoundDecimal(band * 0.5, 0);
    // Scores 0 to 31 share position 15 and 32 to 63 share 46, from 16 and 48 times 248/255, cut to
    // whole pixels.
    if (score < band) return static_cast<int>(halfBand * scale);
    if (score < 2 * band) return static_cast<int>((halfBand + band) * scale);
    // Scores from 64 to 83 are all drawn as 83, at position 81, so a score that just passes stands
    // clearly apart from the failing bands.
    return static_cast<int>(RoundDecimal(std::max<double>(score, upper) * scale, 0));
}

CPrecisionDlg::CPrecisionDlg(CCalibApp& app, uint16_t value, QWidget* parent)
    : QDialog(parent), score(value) {
    okButton = popup::MakeControl<QPushButton>(this, kOkId, popup::Rect(116, 123, 204, 144));
    goodLabel = popup::MakeControl<QLabel>(this, kGoodLabelId, popup::Rect(160, 92, 284, 110));
    badLabel = popup::MakeControl<QLabel>(this, kBadLabelId, popup::Rect(36, 92, 160, 110));
    gauge = popup::MakeControl<QLabel>(this, kGaugeId, popup::Rect(28, 59, 292, 90));
    verdict = popup::MakeControl<QLabel>(this, kVerdictId, popup::Rect(7, 7, 313, 47));
    verdict->setWordWrap(true);
    // Needs the controls above, and comes before SetTextsAndFonts because it resets every font.
    popup::InitPopup(app, this, kWidth, kHeight);
    popup::SetTextsAndFonts(app, this,
                            {{kBadLabelId, kBadText}, {kGoodLabelId, kGoodText}, {kOkId, kOkText}});

    markerPosition_ = GaugeMarkerPosition(score, app.operationMode);
    app.MakePrecisionGauge(QRect(0, 0, kGaugeWidth, 15), QRect(0, 0, 16, 16), markerPosition_, gaugeBitmap);
    gauge->setPixmap(gaugeBitmap);
    // A score of 64 passes and 63 fails, the same limit at which the marker leaves the two low
    // bands.
    popup::SetTextsAndFonts(app, this, {{kVerdictId, score < kPassScore ? kFailedText : kPassedText}});
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}
