// The modal sound device dialog ("サウンドデバイスの選択"): one list of the playback devices and
// one of the recording devices by name. Every row keeps the number of the device it names, so
// a device left out of a list (its description could not be read) never shifts the numbers of
// the rows after it; the selections in and out are device numbers, -1 for none.
#pragma once

#include "common/WinTypes.h"

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

class CSelectSoundCardDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSelectSoundCardDlg(QWidget* pParent = nullptr);
    ~CSelectSoundCardDlg() override;

    // Appends a row: the device's number and its name.
    void AddPlayDevice(int nDevice, const std::string& strName);
    void AddRecDevice(int nDevice, const std::string& strName);

    // Fills both lists from the rows and selects the row of each stored device number (no row
    // when no row has that number).
    BOOL OnInitDialog();
    // Initialises the dialog and runs it application-modal: IDOK or IDCANCEL.
    int DoModal();

    int m_nPlayCount = 0;               // rows of the playback list
    int m_nRecCount = 0;                // rows of the recording list
    int m_nPlaySel = -1;                // playback device number (-1 none)
    int m_nRecSel = -1;                 // recording device number (-1 none)
    std::vector<std::string> m_strPlayName;  // playback device names, one a row
    std::vector<std::string> m_strRecName;   // recording device names
    std::vector<int> m_nPlayDevice;     // the device number of each playback row
    std::vector<int> m_nRecDevice;      // the device number of each recording row

    QListWidget* PlayList() const { return m_listPlay; }
    QListWidget* RecList() const { return m_listRec; }

protected:
    // OK: both selections := the device numbers of the lists' current rows (-1 for none).
    void accept() override;

private:
    QListWidget* m_listPlay = nullptr;  // 1209
    QListWidget* m_listRec = nullptr;   // 1267
    QPushButton* m_buttonOK = nullptr;  // 1
    QPushButton* m_buttonCancel = nullptr;  // 2
};
