// The peak list: a tool window over the main window with one list of each channel's spectral
// peaks (number, frequency, level and, for a harmonic, its order and fundamental). It polls the
// frame set's peak lists ten times a second and rewrites a channel's list only when its bins or
// levels changed, so an unchanged list keeps its selection and scroll position. Choosing a line
// puts that channel's spectrum cursor on the peak. The copies last shown belong to the
// controller, so a reopened window shows them before its first tick.
#pragma once

#include "analysis/FrameSet.h"
#include "common/WinTypes.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

class QListWidget;
class CPeakColumns;

// The copies of the two channels' peak lists last shown.
struct PeakListCopies {
    int m_nCount[2] = {0, 0};
    PeakEntry m_peaks[2][FRAME_MAX_PEAKS];
};

class CPeakListDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 100;
    // moveCursor(channel, bin) runs when a line is chosen.
    CPeakListDlg(PeakListCopies& copies, CFrameSet& frames, std::function<void(int, int)> moveCursor,
                 QWidget* pParent);
    ~CPeakListDlg() override;

    // 1 when the channel's copy has the frame set's count, bins and levels (order and base are
    // not compared); otherwise copies the list and returns 0.
    int CopyPeaksIfChanged(int ch);
    // Rewrites the channel's list from its copy.
    void FillList(int ch);
    // One tick: each channel's list rewritten when its peaks changed.
    void OnTimer();
    // The line chosen in a channel's list (a row -1 or past the copy does nothing).
    void OnSelChange(int ch, int row);
    void StopTimer();
    // The text of one line of the channel's list.
    std::string LineText(int ch, int index) const;

    QListWidget* List(int ch) const { return m_pList[ch & 1]; }
    // The lines' tab-separated fields stand in columns as wide as their widest text: the left
    // edge of each column (the last entry is the end of the last column), in pixels of the list.
    std::vector<int> ColumnEdges(int ch) const;
    int m_bOpen = 0;  // the window exists and its timer runs
    // Runs once when the window goes (close button or close box).
    std::function<void()> m_onClosed;

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    void reject() override;  // Escape

private:
    void Close();

    PeakListCopies& m_copies;
    CFrameSet& m_frames;
    std::function<void(int, int)> m_moveCursor;
    void SizeColumns(int ch);

    QListWidget* m_pList[2] = {nullptr, nullptr};  // 1209 channel 1, 1267 channel 2
    CPeakColumns* m_pColumns[2] = {nullptr, nullptr};
    QTimer m_timer;
    BOOL m_bClosed = FALSE;
};
