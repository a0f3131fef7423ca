/*
 * Shows each channel's spectral peaks in a list, one tab-separated line per peak, drawn in columns
 * by a CPeakColumns delegate that measures the widest field of each column. A 100 ms timer
 * compares the frame set's peak lists with the copies the controller owns, and only a channel
 * whose count, bins or levels differ is copied and rewritten. Choosing a line passes the channel
 * and that peak's bin to the moveCursor callback. Every way of closing goes through Close, which
 * stops the timer, hides the window, runs m_onClosed and schedules deletion.
 */
#include "app/dialogs/PeakListDlg.h"

#include "analysis/FrameSetSupport.h"
#include "common/LevelHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

// Draws a line's tab-separated fields in the columns the dialog measured.
class CPeakColumns : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kGap = 12;  // between two columns, and before the first

    // The widths of the widest field of each column over the lines.
    void Measure(const QFontMetrics& fm, const QStringList& lines)
    {
        // Widths are rebuilt from nothing on each call, so the columns also narrow when the widest
        // line goes.
        m_widths.clear();
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // A line with more fields than any before it adds columns, starting at width 0.
            if (m_widths.size() < std::size_t(fields.size()))
                m_widths.resize(std::size_t(fields.size()), 0);
            for (int i = 0; i < fields.size(); ++i)
                m_widths[std::size_t(i)] = std::max(m_widths[std::size_t(i)], fm.horizontalAdvance(fields[i]));
        }
    }
    std::vector<int> Edges() const
    {
        std::vector<int> edges;
        // The first column starts half a gap in. With widths {40, 80} the edges are 6 and 58, x
        // then reaches 150, and the last entry is 144: the end of the last column plus half a gap.
        int x = kGap / 2;
        for (int w : m_widths) {
            edges.push_back(x);
            x += w + kGap;
        }
        edges.push_back(x - kGap / 2);
        return edges;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The text is cleared so the style draws only the background, selection and focus; the
        // fields are drawn one by one below.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const QStringList fields = text.split(QLatin1Char('\t'));
        const std::vector<int> edges = Edges();
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                          opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        for (int i = 0; i < fields.size(); ++i) {
            // A field past the measured columns starts at the last edge and may take the whole row
            // width.
            const int left = i < int(edges.size()) - 1 ? edges[std::size_t(i)] : edges.back();
            const int width = i < int(m_widths.size()) ? m_widths[std::size_t(i)] : opt.rect.width();
            painter->drawText(QRect(opt.rect.left() + left, opt.rect.top(), width + kGap / 2, opt.rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, fields[i]);
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The row's width is where the columns end, not the width the style gives the whole text.
        s.setWidth(Edges().back());
        return s;
    }

private:
    std::vector<int> m_widths;
};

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
        // The delegate is parented to its list and goes with it.
        m_pColumns[ch] = new CPeakColumns(list);
        list->setItemDelegate(m_pColumns[ch]);
        grid->addWidget(list, 1, ch);
        connect(list, &QListWidget::currentRowChanged, this, [this, ch](int row) { OnSelChange(ch, row); });
        m_pList[ch] = list;
    }
    auto* close = new QPushButton(QString::fromUtf8("閉じる(&C)"));
    close->setObjectName("closeButton");
    // Not an auto-default button, so Enter in a list does not press it and close the window.
    close->setAutoDefault(false);
    grid->addWidget(close, 2, 0, 1, 2, Qt::AlignHCenter);
    connect(close, &QPushButton::clicked, this, [this] { Close(); });
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });

    m_timer.start(kTimerMs);
    m_bOpen = 1;
    // The first fill shows the copies as the controller kept them; the frame set is read only from
    // the first tick on.
    FillList(0);
    FillList(1);
}

CPeakListDlg::~CPeakListDlg() { StopTimer(); }

int CPeakListDlg::CopyPeaksIfChanged(int ch)
{
    ch &= 1;
    // The count is clamped to 0..FRAME_MAX_PEAKS, so the copy never reads or writes past its
    // array.
    const int n = std::clamp(m_frames.m_nPeakCount[ch], 0, FRAME_MAX_PEAKS);
    PeakEntry* copy = m_copies.m_peaks[ch];
    const PeakEntry* list = m_frames.m_peaks[ch];
    // Entries are compared only when the counts match: 3 peaks against a copy of 2 go straight to
    // copying.
    if (n == m_copies.m_nCount[ch]) {
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = copy[i].bin == list[i].bin && copy[i].level == list[i].level;
        if (same)
            return 1;
    }
    // Whole entries are copied, order and base included, although only bin and level decide a
    // change.
    m_copies.m_nCount[ch] = n;
    std::copy(list, list + n, copy);
    return 0;
}

std::string CPeakListDlg::LineText(int ch, int index) const
{
    ch &= 1;
    const PeakEntry& e = m_copies.m_peaks[ch][index];
    // The frequency is bin × sample rate / (2 × points): bin 100 at 44100 Hz with 1024 points
    // gives 2153.3 Hz. Fewer than two points gives a fixed value.
    const int points = m_frames.m_nSpecPoints;
    // The frequency the spectrum's axis and cursor give the bin.
    const double freq =
        points < 2 ? 2000.0 : double(e.bin) * double(m_frames.m_wfx.nSamplesPerSec) / (2.0 * points);
    // An order other than 1 adds a fourth field: the order and the 1-based number of its base
    // peak.
    const bool harmonic = e.order != 1;
    // With YDsp 1 the level is shown in dB through the channel's DBConst; otherwise the raw level
    // with two decimals.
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
    // Without the blocker, clearing and refilling would emit currentRowChanged and move the
    // spectrum cursor.
    const QSignalBlocker quiet(list);  // a rewrite is no choice of a line
    list->clear();
    for (int i = 0; i < m_copies.m_nCount[ch]; ++i)
        list->insertItem(i, QString::fromStdString(LineText(ch, i)));
    // The columns are measured again on every rewrite, so their widths follow the new lines.
    SizeColumns(ch);
}

void CPeakListDlg::SizeColumns(int ch)
{
    ch &= 1;
    QListWidget* list = m_pList[ch];
    // The widest lines a list can show, so that the window's first size already holds them,
    // then the lines it shows.
    QStringList lines = {QString::fromUtf8("No.50\t22050.0Hz\t  -200.0dB\t10(No.50)"),
                         QString::fromUtf8("No.50\t192000.0Hz\t  1000000.00\t10(No.50)")};
    for (int i = 0; i < list->count(); ++i)
        lines.push_back(list->item(i)->text());
    m_pColumns[ch]->Measure(list->fontMetrics(), lines);
    const int frame = 2 * list->frameWidth();
    const int scroll = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // The end of the columns plus both frame sides, the scroll bar and 2 pixels, never under the
    // 220 set in the constructor.
    list->setMinimumWidth(std::max(220, m_pColumns[ch]->Edges().back() + frame + scroll + 2));
    // Repainted so the rows are drawn at the new edges.
    list->viewport()->update();
}

std::vector<int> CPeakListDlg::ColumnEdges(int ch) const
{
    return m_pColumns[ch & 1]->Edges();
}

void CPeakListDlg::OnTimer()
{
    // A 0 means the copy was just refreshed, so only then is that list rewritten.
    for (int ch = 0; ch < 2; ++ch)
        if (CopyPeaksIfChanged(ch) == 0)
            FillList(ch);
}

void CPeakListDlg::OnSelChange(int ch, int row)
{
    ch &= 1;
    // A row of -1 comes when a list is emptied; a row past the copy's count, or no callback, also
    // ends here.
    if (row < 0 || row >= m_copies.m_nCount[ch] || !m_moveCursor)
        return;
    m_moveCursor(ch, m_copies.m_peaks[ch][row].bin);
}

void CPeakListDlg::StopTimer()
{
    // Stops the timer at most once; both the destructor and Close call it.
    if (!m_bOpen)
        return;
    m_bOpen = 0;
    m_timer.stop();
}

void CPeakListDlg::Close()
{
    // A second call does nothing, so m_onClosed runs only once.
    if (m_bClosed)
        return;
    m_bClosed = TRUE;
    StopTimer();
    hide();
    if (m_onClosed)
        m_onClosed();
    // Deletion waits for the event loop, so the code that called Close still has a live object on
    // return.
    deleteLater();
}

void CPeakListDlg::closeEvent(QCloseEvent* pEvent)
{
    // The close box ends in Close, like the button and Escape.
    pEvent->accept();
    Close();
}

void CPeakListDlg::reject() { Close(); }
