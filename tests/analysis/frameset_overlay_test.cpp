// Overlay slots and the FFT spectrum text file: golden text, round trip, the reader's rules,
// the full set of slots and the slot metadata of mono captures.
#include "FrameSetFixture.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

void WriteAll(const std::string& path, const std::string& text)
{
    // Binary mode writes the text byte for byte, so the "LF only" case really reaches the reader
    // without CR bytes.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Expected message-box text when every overlay slot is taken; the ninth-overlay test checks it.
const char kFull[] = "これ以上重ねがきできません。重ねがきｽﾍﾟｸﾄﾙを消去してください。";
// Expected message-box text for a file whose first header name does not match; only the "other
// case" input raises it.
const char kNotSpectrum[] = "このファイルはスペクトルファイルではありません。";

}  // namespace

TEST_F(FrameSetTest, SpectrumFileTextIsExactUnderACommaLocale)
{
    CFrameSet& set = Started();
    set.SetupFrames(0);
    // The decimal comma is in force, so the exact strings below show that numbers are still
    // written with a point.
    ASSERT_TRUE(CommaLocale()) << kNoCommaLocale;
    set.m_nSpecPoints = 4;
    const float ch1[] = {1.5f, -20.25f, 0.125f, 100.0f};
    const float ch2[] = {0.1f, 2.0f, 3.0f, 4.0f};
    std::copy(ch1, ch1 + 4, set.m_pSpectrum[0]);
    std::copy(ch2, ch2 + 4, set.m_pSpectrum[1]);
    set.m_bSpecInDB = 1;
    const std::string path = Path("overlay.txt");
    // Resolution is the sample rate over two, divided by the point count: 44100 / 2 / 4 = 5512.50
    // Hz, and bin k's frequency is k times that.
    ASSERT_TRUE(set.SaveSpectrumFile(path, 0));
    EXPECT_EQ(ReadAll(path),
              "Resolution(Hz),5512.50\r\n"
              "number of data,4\r\n"
              "Vertical-Axis,dB\r\n"
              "Sampling Rate,44100\r\n"
              "0.00,1.50000,0.10000\r\n"
              "5512.50,-20.25000,2.00000\r\n"
              "11025.00,0.12500,3.00000\r\n"
              "16537.50,100.00000,4.00000\r\n");

    // The live spectra are labelled by what they hold, not by the display setting.
    set.m_bSpecInDB = 0;
    // The label follows m_bSpecInDB, so "Linear" is written even though YDsp is 1.
    set.YDsp = 1;
    set.m_nSpecPoints = 1;  // a single point still gets its data line
    ASSERT_TRUE(set.SaveSpectrumFile(path, 0));
    // With one point the resolution is 22050 / 1 = 22050.00.
    EXPECT_EQ(ReadAll(path),
              "Resolution(Hz),22050.00\r\nnumber of data,1\r\nVertical-Axis,Linear\r\n"
              "Sampling Rate,44100\r\n0.00,1.50000,0.10000\r\n");

    set.m_nSpecPoints = 4096;
    ASSERT_TRUE(set.SaveSpectrumFile(path, 0));
    const std::string text = ReadAll(path);
    // 22050 / 4096 = 5.383 prints as 5.38, and bin 2 at 10.766 prints as 10.77.
    EXPECT_EQ(text.rfind("Resolution(Hz),5.38\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n0.00,1.50000,"), std::string::npos);
    EXPECT_NE(text.find("\r\n5.38,-20.25000,"), std::string::npos);
    EXPECT_NE(text.find("\r\n10.77,0.12500,"), std::string::npos);

    set.m_nSpecPoints = 0;
    ASSERT_TRUE(set.SaveSpectrumFile(path, 0));
    // With no points the resolution is written as "0.0" and no data lines follow.
    EXPECT_EQ(ReadAll(path), "Resolution(Hz),0.0\r\nnumber of data,0\r\nVertical-Axis,Linear\r\n"
                             "Sampling Rate,44100\r\n");
    EXPECT_FALSE(set.SaveSpectrumFile(Path("no/such/folder/x.txt"), 0));
}

TEST_F(FrameSetTest, OverlaySavedAndReadBackBecomesAnOverlayOnceInOneUnit)
{
    CFrameSet& set = Started();
    ASSERT_TRUE(CommaLocale()) << kNoCommaLocale;
    std::vector<float> a(300), b(300);
    for (int i = 0; i < 300; ++i) {
        a[i] = 40.0f + 0.5f * float(i % 7);
        b[i] = 1e-4f * float(1 + i % 3);  // linear: 20, 26.02 and 29.54 dB against 1e-5
    }
    // Both channels share the time label, so they fill one slot; channel 0 is given in dB and
    // channel 1 as linear magnitudes.
    set.AddOverlay(0, a.data(), 300, "12.345 sec", 48000, 1, 12.345);
    set.AddOverlay(1, b.data(), 300, "12.345 sec", 48000, 0, 12.345);
    EXPECT_EQ(set.m_nSelOverlay, 0);
    set.m_bOverlayMode = 1;
    // Slot 8 is past the last slot, -1 is before the first, and slot 1 is still empty, so all
    // three saves fail.
    EXPECT_FALSE(set.SaveSpectrumFile(Path("x.txt"), 8));
    EXPECT_FALSE(set.SaveSpectrumFile(Path("x.txt"), -1));
    EXPECT_FALSE(set.SaveSpectrumFile(Path("x.txt"), 1));  // an empty slot
    const std::string path = Path("take 1.spc.txt");
    ASSERT_TRUE(set.SaveSpectrumFile(path, 0));
    // 48000 / 2 / 300 = 80.00 Hz; the linear channel is written in dB, so b[0] = 1e-4 becomes 20 *
    // log10(1e-4 / 1e-5) = 20.00000.
    EXPECT_EQ(ReadAll(path).rfind("Resolution(Hz),80.00\r\nnumber of data,300\r\nVertical-Axis,dB\r\n"
                                  "Sampling Rate,48000\r\n0.00,40.00000,20.00000\r\n",
                                  0),
              0u);

    // A file opened in overlay mode takes the next free slot, is named after the file and
    // selected.
    ASSERT_TRUE(set.OpenSpectrumFile(path));
    const OverlaySpectrum& slot = set.m_overlays[1];
    EXPECT_EQ(set.m_nSelOverlay, 1);
    EXPECT_EQ(slot.name, "take 1.spc.txt");
    EXPECT_EQ(slot.nCount, 300);
    EXPECT_EQ(slot.nSampleRate, 48000);
    // A file-loaded overlay carries no capture time, so dTime is 0.
    EXPECT_EQ(slot.dTime, 0.0);
    for (int ch = 0; ch < 2; ++ch) {
        // The file's header says dB, so both channels come back in dB.
        EXPECT_EQ(slot.bInUse[ch], 1);
        EXPECT_EQ(slot.bDB[ch], 1);
    }
    for (int i = 0; i < 300; ++i) {
        EXPECT_NEAR(slot.pData[0][i], a[i], 1e-5);
        EXPECT_NEAR(slot.pData[1][i], 20.0 * std::log10(b[i] / 1e-5), 1e-4);
    }
    // The same file again is not added a second time.
    ASSERT_TRUE(set.OpenSpectrumFile(path));
    // Slot 2 stays free because reopening a file already loaded does not add it again.
    EXPECT_EQ(set.m_overlays[2].bInUse[0], 0);
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(FrameSetTest, ReaderAcceptsOnlyWholeCrLfLinesOfBoundedFields)
{
    const std::string head = "number of data,2\r\nVertical-Axis,Linear\r\nSampling Rate,8000\r\n";
    const std::string body = "0.00,1.5,2.5\r\n2000.00,3,4\r\n";
    struct Case {
        const char* what;
        std::string text;
        bool read;
        bool message;
    };
    // "Resolution(Hz)" is 14 bytes, so adding 113 or 114 x's makes a first field of 127 or 128
    // bytes; only the shorter one is accepted.
    const Case cases[] = {
        {"plain", "Resolution(Hz),2000.00\r\n" + head + body, true, false},
        {"127-byte field", "Resolution(Hz)" + std::string(113, 'x') + ",1\r\n" + head + body, true, false},
        {"128-byte field", "Resolution(Hz)" + std::string(114, 'x') + ",1\r\n" + head + body, false, false},
        {"LF only", "Resolution(Hz),2000.00\nnumber of data,2\nVertical-Axis,Linear\nSampling Rate,8000\n"
                    "0.00,1.5,2.5\n2000.00,3,4\n", false, false},
        {"other case", "resolution(Hz),2000.00\r\n" + head + body, false, true},
        {"truncated", "Resolution(Hz),2000.00\r\n" + head + "0.00,1.5,2.5\r\n", false, false},
        {"no points", "Resolution(Hz),0.0\r\nnumber of data,0\r\nVertical-Axis,Linear\r\nSampling Rate,8000\r\n",
         false, false},
        {"too many points", "Resolution(Hz),0.0\r\nnumber of data,2304001\r\nVertical-Axis,Linear\r\n"
                            "Sampling Rate,8000\r\n" + body, false, false},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFrameSet& set = Started();
        // The log is cleared here so each case's message count is its own.
        m_boxes.Clear();
        const std::string path = Path("in.txt");
        WriteAll(path, c.text);
        set.m_bOverlayMode = 1;
        EXPECT_EQ(set.OpenSpectrumFile(path), c.read ? TRUE : FALSE);
        // A failed open also turns overlay mode off, while a good one leaves it on.
        EXPECT_EQ(set.m_bOverlayMode, c.read ? 1 : 0);
        EXPECT_EQ(set.m_overlays[0].bInUse[0], c.read ? 1 : 0);
        ASSERT_EQ(m_boxes.Log().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(m_boxes.Log()[0].text, kNotSpectrum);
        }
        if (c.read) {
            // The third column of the body lines (2.5, then 4) goes to the second channel, and
            // "Linear" leaves bDB at 0.
            EXPECT_EQ(set.m_overlays[0].pData[1][0], 2.5f);
            EXPECT_EQ(set.m_overlays[0].pData[1][1], 4.0f);
            EXPECT_EQ(set.m_overlays[0].bDB[0], 0);
            EXPECT_EQ(set.m_overlays[0].nSampleRate, 8000);
        }
        // Exit and the cleared flag make the next case's Started() begin a new set.
        set.Exit();
        m_started = false;
    }
    // A set that was never started still returns FALSE for a missing file.
    EXPECT_FALSE(CFrameSet().OpenSpectrumFile(Path("missing.txt")));
}

TEST_F(FrameSetTest, MissingThirdColumnCopiesChannelOneAndCommasStayInIt)
{
    CFrameSet& set = Started();
    const std::string path = Path("mono.txt");
    WriteAll(path, "Resolution(Hz),5.00\r\nnumber of data,3\r\nVertical-Axis,dB\r\nSampling Rate,30\r\n"
                   "0.00,-3.25\r\n5.00,  7\r\n10.00,1,2,3\r\n");
    // Fields are read as numbers with leading blanks skipped, so "  7" gives 7.
    ASSERT_TRUE(set.OpenSpectrumFile(path));
    const OverlaySpectrum& slot = set.m_overlays[0];
    EXPECT_EQ(slot.pData[0][0], -3.25f);
    // Without a third column the second channel gets the same value as the first.
    EXPECT_EQ(slot.pData[1][0], -3.25f);
    EXPECT_EQ(slot.pData[1][1], 7.0f);
    EXPECT_EQ(slot.pData[1][2], 2.0f);  // "2,3" is the third field, read as far as it is a number
}

TEST_F(FrameSetTest, NinthOverlayShowsTheFullSetMessageAndAResetFreesTheSlots)
{
    CFrameSet& set = Started();
    const float data[4] = {1, 2, 3, 4};
    for (int i = 0; i < 9; ++i)
        set.AddOverlay(0, data, 4, std::to_string(i) + ".000 sec", 44100, 0, i);
    // Eight slots fill (0 to 7); the ninth add shows the full-set message once, with an OK button
    // only.
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, kFull);
    EXPECT_EQ(m_boxes.Log()[0].buttons, MB_OK);
    // The failed ninth add leaves slot 7 selected.
    EXPECT_EQ(set.m_nSelOverlay, 7);
    EXPECT_EQ(set.m_overlays[7].name, "7.000 sec");
    set.ClearOverlays();
    // ClearOverlays frees every slot and selects none, so the next add lands in slot 0 with no new
    // message.
    EXPECT_EQ(set.m_nSelOverlay, -1);
    set.AddOverlay(0, data, 4, "8.000 sec", 44100, 0, 8);
    EXPECT_EQ(set.m_nSelOverlay, 0);
    EXPECT_EQ(m_boxes.Log().size(), 1u);
}

TEST_F(FrameSetTest, MonoCapturesKeepTheirSlotWhenAStereoSpectrumArrives)
{
    CFrameSet& set = Started();
    const float mono[2] = {5, 6};
    // The two mono captures have different times, so they take slots 0 and 1, each with only
    // channel 0 in use.
    set.AddOverlay(0, mono, 2, "1.000 sec", 11025, 0, 1.0);
    set.AddOverlay(0, mono, 2, "2.000 sec", 11025, 0, 2.0);
    const std::string path = Path("ref.txt");
    WriteAll(path, "Resolution(Hz),1.00\r\nnumber of data,3\r\nVertical-Axis,dB\r\nSampling Rate,6\r\n"
                   "0.00,1,2\r\n1.00,1,2\r\n2.00,1,2\r\n");
    ASSERT_TRUE(set.OpenSpectrumFile(path));
    EXPECT_EQ(set.m_overlays[0].name, "1.000 sec");
    EXPECT_EQ(set.m_overlays[0].nCount, 2);
    EXPECT_EQ(set.m_overlays[0].nSampleRate, 11025);
    // The two-channel file does not fill slot 0's free second channel; it takes slot 2, the first
    // slot with both channels free.
    EXPECT_EQ(set.m_overlays[0].bInUse[1], 0);
    EXPECT_EQ(set.m_overlays[2].name, "ref.txt");
    EXPECT_EQ(set.m_overlays[2].bInUse[0], 1);
    EXPECT_EQ(set.m_overlays[2].bInUse[1], 1);
    EXPECT_EQ(set.m_overlays[2].nCount, 3);
    EXPECT_EQ(set.m_nSelOverlay, 2);
}
