// The spectrum CSV export dialog ("ｽﾍﾟｸﾄﾙをASCIIﾌｧｲﾙに保存"): the file name (with a chooser),
// the frequency range (limited to half the sample rate) and the decimals of the frequency and
// level columns (0..5). OK puts the range in order, stays open while it is empty, and asks
// before replacing the channel files the export writes.
#pragma once

#include "common/WinTypes.h"

#include <QDialog>
#include <string>

class CStepEdit;
class QLineEdit;
class QPushButton;

class CAsciiSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAsciiSaveDlg(QWidget* pParent = nullptr);
    ~CAsciiSaveDlg() override;

    int m_nSampleRate = 0;
    std::string m_strFileName;
    int m_nFreqHigh = 0;
    int m_nFreqLow = 0;
    int m_nFreqDigits = 0;
    int m_nLevelDigits = 0;
    // Whether each channel has a spectrum to export (the files the overwrite question is about).
    BOOL m_bChannel[2] = {TRUE, FALSE};

    // The typed frequencies are taken in 0..10,000,000, the decimals in 0..5; a refused field
    // shows its message and stops the reading (FALSE).
    static constexpr int kMaxTypedFreq = 10000000;
    static constexpr int kMaxDigits = 5;
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // An arrow of field 0 low frequency, 1 high frequency, 2 frequency decimals, 3 level
    // decimals: +1 up, -1 down, clamped.
    void OnDeltaPos(int nField, int nDirection);
    // The file-name button: the CSV chooser on the typed name.
    void OnChangeFileName();
    // The files the export writes for a base name: base_Ch1.csv, and base_Ch2.csv when channel 2
    // has a spectrum.
    static std::string ChannelFile(const std::string& strFileName, int nChannel);
    // Shows the members and runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();

    QLineEdit* FileEdit() const { return m_editFile; }
    CStepEdit* Field(int nField) const { return m_fields[nField]; }

    void accept() override;  // OnOK

private:
    int* Member(int nField);
    QLineEdit* m_editFile = nullptr;     // 1251
    QPushButton* m_buttonFile = nullptr; // 1252
    CStepEdit* m_fields[4] = {};         // 1253/1254, 1255/1256, 1257/1258, 1259/1260
};
