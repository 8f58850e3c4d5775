#pragma once
// The file-information panel of the data-management and manual views: printer
// model, serial number, black ink, the dates of the calibration and of the
// precision confirmation, the comment and, once a confirmation was measured,
// the precision gauge of the selected entry. It only displays.

#include <QPixmap>

#include "app/panels/custom_dialog.h"
#include "common/calib_file.h"

class CCalibApp;
class InfoList;
class QLabel;

class CFileInfoDlg : public CCustomDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 155;
    static constexpr int kListId = 1056;
    static constexpr int kTitleId = 1199;
    static constexpr int kGaugeId = 1207;
    static constexpr int kBadLabelId = 1209;
    static constexpr int kGoodLabelId = 1210;
    static constexpr int kCalibrationHeadingId = 1214;
    static constexpr int kPrecisionHeadingId = 1215;
    static constexpr int kSeparatorId = 1202;
    static constexpr int kRowCount = 12;

    CFileInfoDlg(CCalibApp& app, QWidget* parent);

    // Fills the values from the entry; none clears them.
    void ShowEntry(const LIST_DATA* entry);

    InfoList* infoList;
    QLabel* gauge;
    QLabel* goodLabel;
    QLabel* badLabel;
    QPixmap gaugeBitmap;

protected:
    // Nothing inside takes the focus: Tab and Shift+Tab leave the panel.
    bool focusNextPrevChild(bool next) override;

private:
    void PlaceHeadingOnRow(int headingId, int row);
    CCalibApp& app_;
};
