// The overlay choice before a spectrum file is saved in overlay mode ("重ねがきｽﾍﾟｸﾄﾙの選択"):
// one line per overlay slot in use for channel 1, by name. OK stays disabled until a line is
// chosen and gives the chosen line's slot.
#pragma once

#include "analysis/FrameSet.h"
#include "common/WinTypes.h"

#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;

class CSelectOverlaySpec : public QDialog {
    Q_OBJECT
public:
    explicit CSelectOverlaySpec(const OverlaySpectrum* pOverlays, QWidget* pParent = nullptr);
    ~CSelectOverlaySpec() override;

    int m_nSel = -1;  // the chosen line's slot (-1 none)
    const OverlaySpectrum* m_pOverlays;

    // Fills the list from the slots.
    BOOL OnInitDialog();
    int DoModal();
    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    // The chosen line (-1 none).
    int SelectedRow() const;

    void accept() override;  // OnOK

private:
    QListWidget* m_list = nullptr;  // 1209
    QPushButton* m_ok = nullptr;
    std::vector<int> m_slots;       // the slot of each line
};
