// The spectrum CSV writers: exact bytes under a comma locale, the columns the frame shows, the bin
// range, octave bands (whole at both ends of the range, and bands that hold no bin), the space check, and a followed overlay of
// another size and rate.
#include "FrameTestSupport.h"

#include "analysis/FFT2DFrame.h"
#include "platform/core/FileIO.h"
#include "ui/TextFileWriter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <sstream>
#include <vector>

namespace {

// The file's lines (without CR LF) split at commas; the header is row 0.
std::vector<std::vector<std::string>> Rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        std::vector<std::string> fields;
        std::size_t a = 0;
        for (;;) {
            const std::size_t c = line.find(',', a);
            fields.push_back(line.substr(a, c == std::string::npos ? std::string::npos : c - a));
            if (c == std::string::npos)
                break;
            a = c + 1;
        }
        rows.push_back(fields);
        if (end == std::string::npos)
            break;
        pos = end + 2;
    }
    return rows;
}

double Number(const std::string& field)
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(field.c_str(), nullptr, c);
}

const std::string kHeader = "\x8e\xfc\x94\x67\x90\x94\x2c\x8b\xad\x93\x78";
const std::string kHold = "\x2c\xcb\xdf\xb0\xb8\xce\xb0\xd9\xc4\xde";
const std::string kAverage = "\x2c\x95\xbd\x8b\xcf\x92\x6c";

class SpectrumCsvTest : public FrameTest {
protected:
    // A spectrum frame of n bins at rate whose bin i holds -0.1 i - 20.
    CFFT2DFrame& Frame(int n, int rate, int channels = 1)
    {
        m_frame = Make<CFFT2DFrame>();
        const WAVEFORMATEX wfx = Format(channels, 16, rate);
        m_frame->SetWaveFormat(&wfx);
        m_values.assign(size_t(n), 0.0f);
        for (int i = 0; i < n; ++i)
            m_values[size_t(i)] = -0.1f * float(i) - 20.0f;
        m_frame->SetData(n, m_values.data());
        return *m_frame;
    }
    std::unique_ptr<CFFT2DFrame> m_frame;
    std::vector<float> m_values;
};

}  // namespace

TEST_F(SpectrumCsvTest, BinLinesAreExactUnderACommaLocale)
{
    CFFT2DFrame& f = Frame(1024, 44100);
    m_values[23] = -45.3f;
    ASSERT_TRUE(CommaLocale()) << kNoCommaLocale;
    const std::string path = Path("spectrum.csv");
    ASSERT_TRUE(f.SaveCsv(path, 3000, 500, 2, 1));
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.substr(0, 13), kHeader + "\r\n");
    EXPECT_EQ(text.substr(13, 14), "495.26,-45.3\r\n");
    const auto rows = Rows(text);
    ASSERT_EQ(rows.size(), 118u);
    for (int i = 23; i <= 139; ++i) {
        const auto& r = rows[size_t(i - 22)];
        ASSERT_EQ(r.size(), 2u) << i;
        EXPECT_NEAR(Number(r[0]), 44100.0 * i / 2048.0, 0.00501) << i;
        EXPECT_NEAR(Number(r[1]), m_values[size_t(i)], 0.05) << i;
    }
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(SpectrumCsvTest, HoldAndAverageColumnsAndTheBinRange)
{
    CFFT2DFrame& f = Frame(1024, 44100);
    std::vector<float> hold(1024, 7.5f), average(1024, -3.25f);
    f.m_pData2 = hold.data();
    f.m_pData3 = average.data();
    f.m_bShowPeakHold = 1;
    f.m_bShowAverage = 1;
    ASSERT_TRUE(f.SaveCsv(Path("both.csv"), 500, 3000, 0, 2));
    const std::string text = ReadAll(Path("both.csv"));
    EXPECT_EQ(text.substr(0, kHeader.size() + kHold.size() + kAverage.size() + 2),
              kHeader + kHold + kAverage + "\r\n");
    const auto rows = Rows(text);
    ASSERT_EQ(rows.size(), 118u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"495", "-22.30", "7.50", "-3.25"}));

    // Equal frequencies: every bin from 1 to N - 1; another extension becomes csv.
    f.m_bShowPeakHold = 0;
    f.m_bShowAverage = 0;
    ASSERT_TRUE(f.SaveCsv(Path("data_Ch1.CSV"), 1000, 1000, 2, 2));
    EXPECT_FALSE(std::filesystem::exists(Path("data_Ch1.CSV")));
    const auto all = Rows(ReadAll(Path("data_Ch1.csv")));
    ASSERT_EQ(all.size(), 1024u);
    EXPECT_EQ(all[1][0], "21.53");
    EXPECT_EQ(all[1023][0], "22028.47");
}

TEST_F(SpectrumCsvTest, ThirdOctaveBandsAtTheirHighestBin)
{
    // 8192 bins at 44100 Hz: 2.69 Hz a bin.
    CFFT2DFrame& f = Frame(8192, 44100);
    f.SetBandMode(kBandModeThirdOctave);
    std::fill(m_values.begin(), m_values.end(), -80.0f);
    const auto bin = [](double hz) { return int(hz * 2 * 8192 / 44100 + 0.5); };
    m_values[size_t(bin(1050))] = -10.0f;  // band 1000
    m_values[size_t(bin(1300))] = -20.0f;  // band 1250
    m_values[size_t(bin(1500))] = -30.0f;  // band 1600
    m_values[size_t(bin(1900))] = -40.0f;  // band 2000
    ASSERT_TRUE(f.SaveBandCsv(Path("bands.csv"), 2000, 1000, 0, 1));
    EXPECT_EQ(ReadAll(Path("bands.csv")),
              kHeader + "\r\n1000,-10.0\r\n1250,-20.0\r\n1600,-30.0\r\n2000,-40.0\r\n");
    // The range starts and ends inside a band: its first and last band are still whole (891 to
    // 1122 Hz, 1778 to 2239 Hz), as their bars show them, and a bin just past them is not taken.
    m_values[size_t(bin(900))] = -5.0f;
    m_values[size_t(bin(2230))] = -7.0f;
    m_values[size_t(bin(880))] = 0.0f;   // band 800
    m_values[size_t(bin(2250))] = 0.0f;  // band 2500
    ASSERT_TRUE(f.SaveBandCsv(Path("edges.csv"), 1000, 2000, 0, 1));
    EXPECT_EQ(ReadAll(Path("edges.csv")),
              kHeader + "\r\n1000,-5.0\r\n1250,-20.0\r\n1600,-30.0\r\n2000,-7.0\r\n");
    // The average column, shown, is the largest of each band's averages too, wherever in the
    // band it lies (here near the band's lower edge, not in its last bin).
    std::vector<float> average(8192, -80.0f);
    average[size_t(bin(900))] = -3.0f;
    average[size_t(bin(880))] = 0.0f;
    f.m_pData3 = average.data();
    f.m_bShowAverage = 1;
    ASSERT_TRUE(f.SaveBandCsv(Path("average.csv"), 1000, 2000, 0, 1));
    EXPECT_EQ(ReadAll(Path("average.csv")), kHeader + kAverage +
                                                "\r\n1000,-5.0,-3.0\r\n1250,-20.0,-80.0\r\n1600,-30.0,-80.0\r\n"
                                                "2000,-7.0,-80.0\r\n");
    f.m_pData3 = nullptr;

    // 64 bins at 44100 Hz (344.5 Hz a bin): the bands between bins repeat the levels before.
    CFFT2DFrame& g = Frame(64, 44100);
    g.SetBandMode(kBandModeThirdOctave);
    ASSERT_TRUE(g.SaveBandCsv(Path("coarse.csv"), 300, 1100, 0, 1));
    // Bins 1 (344.5 Hz, band 315), 2 (689 Hz, band 630), 3 (1033.6 Hz, band 1000).
    EXPECT_EQ(ReadAll(Path("coarse.csv")), kHeader +
                                               "\r\n315,-20.1\r\n400,-20.1\r\n500,-20.1\r\n630,-20.2\r\n"
                                               "800,-20.2\r\n1000,-20.3\r\n");
}

TEST_F(SpectrumCsvTest, TooLittleSpaceForTheStereoEstimateWritesNothing)
{
    platform::ScriptedFileIO io;
    platform::ScopedSeam ioSeam(platform::SetFileIO, &io);
    // 117 rows, F 2, L 1: mono 117 * 13 = 1521 bytes, stereo 117 * 18 = 2106 bytes.
    platform::FileFaultPlan plan;
    plan.freeBytes = 1800;
    io.SetPlan(plan);
    CFFT2DFrame& stereo = Frame(1024, 44100, 2);
    EXPECT_FALSE(stereo.SaveCsv(Path("st.csv"), 500, 3000, 2, 1));
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, CTextFileWriter::kNoSpace);
    EXPECT_FALSE(std::filesystem::exists(Path("st.csv")));
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path().toStdString()))
        EXPECT_EQ(entry.path().filename().string().find("st"), std::string::npos) << entry.path();

    CFFT2DFrame& mono = Frame(1024, 44100, 1);
    EXPECT_TRUE(mono.SaveCsv(Path("mono.csv"), 500, 3000, 2, 1));
    EXPECT_EQ(Rows(ReadAll(Path("mono.csv"))).size(), 118u);
    EXPECT_EQ(m_boxes.Log().size(), 1u);
}

TEST_F(SpectrumCsvTest, AFollowedOverlayOfAnotherSizeAndRateDoesNotMoveTheBins)
{
    CFFT2DFrame& f = Frame(1024, 44100);
    std::vector<float> slot0(2048, 1.0f), slot1(2048, 2.0f);
    OverlaySpectrum& slot = m_owner->m_overlays[0];
    slot.bInUse[0] = slot.bInUse[1] = 1;
    slot.pData[0] = slot0.data();
    slot.pData[1] = slot1.data();
    slot.nCount = 2048;
    slot.nSampleRate = 96000;
    m_owner->m_bOverlayMode = 1;
    m_owner->m_nSelOverlay = 0;
    // 0..22050 Hz of the frame's own bins: every bin up to 1023 (the slot's would reach 941 of
    // 2048, past the frame's series, labelled with its rate).
    ASSERT_TRUE(f.SaveCsv(Path("ov.csv"), 0, 22050, 2, 1));
    auto rows = Rows(ReadAll(Path("ov.csv")));
    ASSERT_EQ(rows.size(), 1025u);
    EXPECT_EQ(rows[1024][0], "22028.47");
    EXPECT_EQ(rows[512][0], "11003.47");
    f.SetBandMode(kBandModeOctave);
    ASSERT_TRUE(f.SaveBandCsv(Path("ovb.csv"), 0, 30000, 0, 1));
    rows = Rows(ReadAll(Path("ovb.csv")));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.back()[0], "16000");
}
