#pragma once
// Explains why an imported calibration file cannot be used: the reason, then
// the file's printer model, serial number and black ink, and its comment.

#include <QDialog>
#include <cstdint>

class CCalibApp;
class InfoList;
class QLabel;
class QPushButton;
struct LIST_DATA;

class CCalibFileError : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 226;
    static constexpr int kOkId = 1;
    static constexpr int kReasonId = 1160;
    static constexpr int kListId = 1161;
    static constexpr int kHeadingId = 1162;
    static constexpr int kCommentLabelId = 1163;
    static constexpr int kColonId = 1164;
    static constexpr int kCommentId = 1165;
    static constexpr int kIconId = 1114;
    // Reasons: another driver, another serial number, another black ink.
    static constexpr int16_t kOtherDriver = 2;
    static constexpr int16_t kOtherSerial = 3;
    static constexpr int16_t kOtherBlackInk = 7;

    CCalibFileError(CCalibApp& app, int16_t kind, const LIST_DATA* entry, QWidget* parent = nullptr);

    // OK ends the box; Esc does nothing.
    void reject() override {}
    const InfoList* FileList() const { return fileList; }

private:
    QPushButton* okButton;
    QLabel* commentText;
    QLabel* colonText;
    QLabel* commentLabel;
    InfoList* fileList;
    QLabel* listHeading;
    QLabel* reasonText;
    QLabel* icon;
    int16_t kind;
    const LIST_DATA* entry;
};
