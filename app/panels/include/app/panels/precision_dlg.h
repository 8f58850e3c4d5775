#pragma once
// The result of a precision confirmation: a sentence for the score and a
// coloured gauge with a marker above the score's band.

#include <QDialog>
#include <QPixmap>
#include <cstdint>

class CCalibApp;
class QLabel;
class QPushButton;

// The marker's x on the 248-pixel gauge for a score of 0 to 255. In the
// operation modes that print nothing (3 to 6) a full score sits at 207.
int GaugeMarkerPosition(int score, uint16_t operationMode);

class CPrecisionDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 305;
    static constexpr int kGaugeId = 1207;
    static constexpr int kBadLabelId = 1209;
    static constexpr int kGoodLabelId = 1210;
    static constexpr int kVerdictId = 1211;
    static constexpr int kOkId = 1;

    CPrecisionDlg(CCalibApp& app, uint16_t score, QWidget* parent = nullptr);

    // OK ends the box; Esc does nothing.
    void reject() override {}
    const QPixmap& GaugeBitmap() const { return gaugeBitmap; }
    int MarkerPosition() const { return markerPosition_; }

private:
    QPushButton* okButton;
    QLabel* goodLabel;
    QLabel* badLabel;
    QLabel* gauge;
    QLabel* verdict;
    uint16_t score;
    QPixmap gaugeBitmap;
    int markerPosition_ = 0;
};
