#include "app/dialogs/PeakListDlg.h"

#include "analysis/FrameSetSupport.h"
#include "common/LevelHelpers.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

CPeakListDlg::CPeakListDlg(PeakListCopies& copies, CFrameSet& frames, std::function<void(int, int)> moveCursor,
                           QWidget* pParent)
    : QDialog(pParent, Qt::Tool), m_copies(copies), m_frames(frames), m_moveCursor(std::move(moveCursor))
{
    setWindowTitle(QString::fromUtf8("ﾋﾟｰｸﾘｽﾄ"));
    setModal(false);
    setProperty("templateId", 4);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Channel1")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Channel2")), 0, 1);
    const char* names[2] = {"channel1List", "channel2List"};
    for (int ch = 0; ch < 2; ++ch) {
        auto* list = new QListWidget;
        list->setObjectName(QString::fromLatin1(names[ch]));
        list->setMinimumSize(220, 160);
        grid->addWidget(list, 1, ch);
        connect(list, &QListWidget::currentRowChanged, this, [this, ch](int row) { OnSelChange(ch, row); });
        m_pList[ch] = list;
    }
    auto* close = new QPushButton(QString::fromUtf8("閉じる(&C)"));
    close->setObjectName("closeButton");
    close->setAutoDefault(false);
    grid->addWidget(close, 2, 0, 1, 2, Qt::AlignHCenter);
    connect(close, &QPushButton::clicked, this, [this] { Close(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });

    m_timer.start(kTimerMs);
    m_bOpen = 1;
    FillList(0);
    FillList(1);
}

CPeakListDlg::~CPeakListDlg() { StopTimer(); }

int CPeakListDlg::CopyPeaksIfChanged(int ch)
{
    ch &= 1;
    const int n = std::clamp(m_frames.m_nPeakCount[ch], 0, FRAME_MAX_PEAKS);
    PeakEntry* copy = m_copies.m_peaks[ch];
    const PeakEntry* list = m_frames.m_peaks[ch];
    if (n == m_copies.m_nCount[ch]) {
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = copy[i].bin == list[i].bin && copy[i].level == list[i].level;
        if (same)
            return 1;
    }
    m_copies.m_nCount[ch] = n;
    std::copy(list, list + n, copy);
    return 0;
}

std::string CPeakListDlg::LineText(int ch, int index) const
{
    ch &= 1;
    const PeakEntry& e = m_copies.m_peaks[ch][index];
    const int points = m_frames.m_nSpecPoints;
    // The frequency the spectrum's axis and cursor give the bin.
    const double freq =
        points < 2 ? 2000.0 : double(e.bin) * double(m_frames.m_wfx.nSamplesPerSec) / (2.0 * points);
    const bool harmonic = e.order != 1;
    if (m_frames.YDsp == 1) {
        const double db = ToDecibel(e.level, m_frames.DBConst[ch]);
        return harmonic ? frameset::FormatC("No.%d\t%.1lfHz\t  %.1lfdB\t%d(No.%d)", index + 1, freq, db, e.order,
                                            e.base + 1)
                        : frameset::FormatC("No.%d\t%.1lfHz\t  %.1lfdB", index + 1, freq, db);
    }
    const double level = e.level;
    return harmonic ? frameset::FormatC("No.%d\t%.1lfHz\t  %.2lf\t%d(No.%d)", index + 1, freq, level, e.order,
                                        e.base + 1)
                    : frameset::FormatC("No.%d\t%.1lfHz\t  %.2lf", index + 1, freq, level);
}

void CPeakListDlg::FillList(int ch)
{
    ch &= 1;
    QListWidget* list = m_pList[ch];
    const QSignalBlocker quiet(list);  // a rewrite is no choice of a line
    list->clear();
    for (int i = 0; i < m_copies.m_nCount[ch]; ++i)
        list->insertItem(i, QString::fromStdString(LineText(ch, i)));
}

void CPeakListDlg::OnTimer()
{
    for (int ch = 0; ch < 2; ++ch)
        if (CopyPeaksIfChanged(ch) == 0)
            FillList(ch);
}

void CPeakListDlg::OnSelChange(int ch, int row)
{
    ch &= 1;
    if (row < 0 || row >= m_copies.m_nCount[ch] || !m_moveCursor)
        return;
    m_moveCursor(ch, m_copies.m_peaks[ch][row].bin);
}

void CPeakListDlg::StopTimer()
{
    if (!m_bOpen)
        return;
    m_bOpen = 0;
    m_timer.stop();
}

void CPeakListDlg::Close()
{
    if (m_bClosed)
        return;
    m_bClosed = TRUE;
    StopTimer();
    hide();
    if (m_onClosed)
        m_onClosed();
    deleteLater();
}

void CPeakListDlg::closeEvent(QCloseEvent* pEvent)
{
    pEvent->accept();
    Close();
}

void CPeakListDlg::reject() { Close(); }
