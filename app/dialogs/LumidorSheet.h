// CLumidorSheet: the modal settings sheet. Nine tabs in a fixed order. Leaving a tab runs its page's
// OnKillActive, and a refusal switches back to it with the refused field focused; OK runs the
// active page's first. When the sheet closes it keeps the index of the tab in use.
#pragma once

#include "common/WinTypes.h"

#include <QDialog>
#include <array>

class CSettingsPage;
class CFFTParam;
class CFFTDetail;
class CFFT3DSpecPage;
class CWaveDspPage;
class CTranFuncPage;
class CWaveletPage;
class CMeasTimePage;
class CRecPropertyPage;
class CColorSetPage;
class QKeyEvent;
class QTabWidget;

class CLumidorSheet : public QDialog {
    Q_OBJECT
public:
    enum Tab { kFFTParam, kFFTDetail, kFFT3D, kWaveDsp, kTranFunc, kWavelet, kRec, kMeasTime, kColor, kTabs };

    // nCaption: the string id of the caption; nSelectPage: the tab shown first (one outside
    // 0..8 gives tab 0).
    CLumidorSheet(UINT nCaption, QWidget* pParent, int nSelectPage);
    ~CLumidorSheet() override;

    int GetActiveIndex() const;
    CSettingsPage* Page(int nIndex) const { return m_pages[std::size_t(nIndex)]; }
    QTabWidget* Tabs() const { return m_tabs; }

    int m_nActiveIndex = 0;  // the tab in use when the sheet closed

    CFFTParam* m_pFFTParam;
    CFFTDetail* m_pFFTDetail;
    CFFT3DSpecPage* m_pFFT3D;
    CWaveDspPage* m_pWaveDsp;
    CTranFuncPage* m_pTranFunc;
    CWaveletPage* m_pWavelet;
    CRecPropertyPage* m_pRec;
    CMeasTimePage* m_pMeasTime;
    CColorSetPage* m_pColor;

    void accept() override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // +1 for the keys that turn to the next page, -1 for the previous one, 0 for any other key.
    static int PageKeyStep(const QKeyEvent& key);
    // The sheet's help topic: the page in view.
    void ShowPageTopic();
    void Activate(int nIndex);
    void OnCurrentChanged(int nIndex);

    std::array<CSettingsPage*, kTabs> m_pages{};
    QTabWidget* m_tabs;
    int m_nCurrent = -1;
    BOOL m_bSwitching = FALSE;
};
