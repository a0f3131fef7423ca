// The modeless digital filter panel. It edits the live DigitalFilterSettings record of the audio
// window: the filter switch, the two cut-off frequencies and the tolerance (typed and applied, or
// set with the sliders) and filtered playback. The cut-off sliders follow half the current sample
// rate, checked every 500 ms. The filter is on only while the panel is open: every way of closing
// it (its close button, the close box, Escape, the toggle command, destruction) switches it off.
#pragma once

#include "audio/DigitalFilterSettings.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <string>

class CStepEdit;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class CDegitalFilterDlg : public QDialog {
    Q_OBJECT
public:
    // Creates the panel window over pParent for the live record (whose m_pSampleRate it follows)
    // and initialises it; the caller shows it. m_bOpen is the caller's (ToggleDigitalFilterDlg).
    CDegitalFilterDlg(DigitalFilterSettings& settings, QWidget* pParent);
    ~CDegitalFilterDlg() override;

    // Reads and validates every field into the record (TRUE), or shows the record (FALSE).
    // A field that is not a number or out of range is refused with a message: its member keeps
    // its value and the fields after it are not read. Returns whether all fields were taken.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Enables every control but the filter switch and the close button by the flag.
    void EnableControls(BOOL bEnable);

    // Follows the sample rate: on a change of half the rate, sets the slider ranges and pulls
    // the cut-offs and the tolerance into them.
    void SyncRange();

    int m_nHalfRate = 0;  // half the sample rate the slider ranges were last set for

    // The texts and typed ranges of the fields.
    static constexpr int kMaxTypedFreq = 22050;
    static constexpr double kMinLevel = DigitalFilterSettings::kMinCutoffLevel;
    static constexpr double kMaxLevel = DigitalFilterSettings::kMaxCutoffLevel;

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void reject() override;  // Escape
    void accept() override;
    // Enter in a field applies that field (once, before the field's own handling).
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void OnEnableClicked();
    void OnPlayClicked();
    void OnApplyFreq1();
    void OnApplyFreq2();
    void OnApplyLevel();
    // An arrow of a field: the fields are read (a refusal moves nothing), the field's value moves
    // by one step within its typed range, and its slider follows.
    void OnStep(CStepEdit* pField, int nDirection);
    void OnSliderChanged(QSlider* pSlider, int nPos);
    void OnCloseButton();
    void CloseBox();
    void DestroyWindow();
    void SetSlider(QSlider* pSlider, int nPos);
    void SetSliderPositions();

    DigitalFilterSettings& m_settings;
    QTimer m_timer;
    BOOL m_bDestroyed = FALSE;
    int m_nQuiet = 0;  // >0 while the sliders are moved by the program, not by the user

    QCheckBox* m_checkEnable = nullptr;  // 1155
    CStepEdit* m_editFreq1 = nullptr;    // 1192
    CStepEdit* m_editFreq2 = nullptr;    // 1193
    CStepEdit* m_editLevel = nullptr;    // 1222
    QPushButton* m_applyFreq1 = nullptr; // 1206
    QPushButton* m_applyFreq2 = nullptr; // 1207
    QPushButton* m_applyLevel = nullptr; // 1223
    QSlider* m_sliderFreq1 = nullptr;    // 1132
    QSlider* m_sliderFreq2 = nullptr;    // 1133
    QSlider* m_sliderLevel = nullptr;    // 1134
    QCheckBox* m_checkPlay = nullptr;    // 1164
    QPushButton* m_buttonClose = nullptr;// 1200
    QList<QWidget*> m_switched;          // the controls EnableControls switches
};

// The digital-filter command: opens the panel over pParent when the record's m_bOpen is 0,
// otherwise destroys it (the filter goes off). panel keeps the open window.
void ToggleDigitalFilterDlg(DigitalFilterSettings& settings, QPointer<CDegitalFilterDlg>& panel,
                            QWidget* pParent);
