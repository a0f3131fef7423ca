// The spectrum as CSV text: one line per bin, or in a band mode one line per octave band.
#include "analysis/FFT2DFrame.h"

#include "analysis/FrameSetSupport.h"
#include "common/CommonFunctions.h"
#include "common/Saturate.h"
#include "ui/CommonUi.h"
#include "ui/TextFileWriter.h"

#include <algorithm>

namespace {

// "周波数,強度", ",ﾋﾟｰｸﾎｰﾙﾄﾞ" and ",平均値" in Shift-JIS.
constexpr char kHeaderBase[] = "\x8e\xfc\x94\x67\x90\x94\x2c\x8b\xad\x93\x78";
constexpr char kHeaderHold[] = "\x2c\xcb\xdf\xb0\xb8\xce\xb0\xd9\xc4\xde";
constexpr char kHeaderAverage[] = "\x2c\x95\xbd\x8b\xcf\x92\x6c";

// value with decimals digits after the point, C locale, appended to out.
void AppendFixed(CTextFileWriter& out, double value, int decimals)
{
    out.Append(FormatFixed(value, decimals));
}

}  // namespace

void CFFT2DFrame::AppendLevels(CTextFileWriter& file, float level, float peakHold, float average,
                               int levelDecimals) const
{
    file.Append(',');
    AppendFixed(file, double(level), levelDecimals);
    if (m_bShowPeakHold && m_pData2) {
        file.Append(',');
        AppendFixed(file, double(peakHold), levelDecimals);
    }
    if (m_bShowAverage && m_pData3) {
        file.Append(',');
        AppendFixed(file, double(average), levelDecimals);
    }
    file.Append("\r\n");
}

BOOL CFFT2DFrame::BeginCsv(std::string& path, int freqA, int freqB, int freqDecimals, int levelDecimals,
                           BOOL bands, CTextFileWriter& file, int* lo, int* hi)
{
    path = ReplaceExtension(path, "csv");
    // The frame's own bins: a followed overlay of another size or rate would read past the
    // frame's series and label its values with the wrong frequencies.
    const int n = m_nPoints;
    const int fa = std::min(freqA, freqB), fb = std::max(freqA, freqB);
    *lo = SaturateToInt(FreqToIndex(fa, FALSE) + 0.5);
    *hi = SaturateToInt(FreqToIndex(fb, FALSE) + 0.5);
    if (bands) {
        if (*lo == 0)
            *lo = 1;
        if (*hi == 0)
            *hi = 1;
    }
    if (*lo == *hi) {
        *lo = 1;
        *hi = n - 1;
    }
    *lo = std::max(*lo, 0);
    *hi = std::min(*hi, n - 1);
    const int64 rows = std::max(0, *hi - *lo + 1);

    const bool hold = m_bShowPeakHold && m_pData2;
    const bool average = m_bShowAverage && m_pData3;
    int64 w = (levelDecimals + 4) * (1 + (hold ? 1 : 0) + (average ? 1 : 0));
    if (m_wfx.nChannels == 2)
        w *= 2;
    if (!CheckDiskSpace(path, rows * (freqDecimals + w + 6))) {
        frameset::ShowMessage(CTextFileWriter::kNoSpace);
        return FALSE;
    }
    if (!file.Open(path))
        return FALSE;
    file.Append(kHeaderBase);
    if (hold)
        file.Append(kHeaderHold);
    if (average)
        file.Append(kHeaderAverage);
    file.Append("\r\n");
    return TRUE;
}

BOOL CFFT2DFrame::SaveCsv(std::string path, int freqA, int freqB, int freqDecimals, int levelDecimals)
{
    CTextFileWriter file;
    int lo = 0, hi = 0;
    if (!m_pData || !BeginCsv(path, freqA, freqB, freqDecimals, levelDecimals, FALSE, file, &lo, &hi))
        return FALSE;
    for (int i = lo; i <= hi; ++i) {
        AppendFixed(file, IndexToFreq(i, FALSE), freqDecimals);
        AppendLevels(file, m_pData[i], m_pData2 ? m_pData2[i] : 0.0f, m_pData3 ? m_pData3[i] : 0.0f,
                     levelDecimals);
    }
    return file.Close();
}

BOOL CFFT2DFrame::SaveBandCsv(std::string path, int freqA, int freqB, int freqDecimals, int levelDecimals)
{
    CTextFileWriter file;
    int lo = 0, hi = 0;
    if (!m_pData || !BeginCsv(path, freqA, freqB, freqDecimals, levelDecimals, TRUE, file, &lo, &hi))
        return FALSE;
    if (lo > hi)
        return file.Close();
    // Bands are steps of the semitone axis, whatever axis the frame shows.
    const auto coordinate = [&](int i) {
        double f = IndexToFreq(i, FALSE);
        if (f <= 0.0)
            f = 0.001;
        return FreqToSemitone(f);
    };
    const int mode = m_nBandMode;
    const auto value = [](const float* series, int i) { return series ? series[i] : 0.0f; };
    double edge = NextBandEdge(coordinate(lo), mode, 1);
    // The first and the last band are written whole, as their bars show them: a range that
    // starts or ends inside a band takes that band's bins outside the range too (bin 0 aside).
    const double firstLower = NextBandEdge(edge, mode, -1);
    while (lo > 1 && coordinate(lo - 1) > firstLower)
        --lo;
    float level = m_pData[lo], hold = value(m_pData2, lo), average = value(m_pData3, lo);
    for (int i = lo; i <= hi; ++i) {
        const double c = coordinate(i);
        if (c > edge) {
            WriteCsvLine(file, edge, level, hold, average, freqDecimals, levelDecimals);
            const double next = NextBandEdge(c, mode, 1);
            // Bands without bins between: each with the levels of the band before.
            for (double e2 = NextBandEdge(edge, mode, 1); e2 < next; e2 = NextBandEdge(e2, mode, 1))
                WriteCsvLine(file, e2, level, hold, average, freqDecimals, levelDecimals);
            edge = next;
            level = m_pData[i];
            hold = value(m_pData2, i);
            average = value(m_pData3, i);
        } else {
            level = std::max(level, m_pData[i]);
            hold = std::max(hold, value(m_pData2, i));
            average = std::max(average, value(m_pData3, i));
        }
    }
    for (int i = hi + 1; i < m_nPoints && coordinate(i) <= edge; ++i) {
        level = std::max(level, m_pData[i]);
        hold = std::max(hold, value(m_pData2, i));
        average = std::max(average, value(m_pData3, i));
    }
    WriteCsvLine(file, edge, level, hold, average, freqDecimals, levelDecimals);
    return file.Close();
}

BOOL CFFT2DFrame::WriteCsvLine(CTextFileWriter& file, double edge, float level, float peakHold, float average,
                               int freqDecimals, int levelDecimals)
{
    const int mode = m_nBandMode;
    AppendFixed(file, SemitoneToFreq(NextBandEdge(NextBandEdge(edge, mode, -1), mode, 0)), freqDecimals);
    AppendLevels(file, level, peakHold, average, levelDecimals);
    return TRUE;
}
