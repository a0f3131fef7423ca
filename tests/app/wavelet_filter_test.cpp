// The wavelet filter dialog (bands by rate, positions, the default button) and the wavelet filter
// command with scripted dialogs, file I/O and progress runner: the filtered file becomes the
// current, unsaved file; a refused, cancelled or failed run changes nothing; unit gains with a
// family that reconstructs exactly give the source back.
#include "ModalDriver.h"
#include "WaveWndFixture.h"

#include "app/dialogs/WaveletFilterDlg.h"
#include "audio/ProgressSink.h"
#include "common/WaveletFilterBank.h"
#include "platform/Dialogs.h"
#include "platform/StringTable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

using namespace wavewnd_test;
using modal_test::InOuterLoop;
using modal_test::WhenShown;

namespace {

// Finds a band's slider by its object name, bandSlider0 to bandSlider14. The label helper below
// does the same with bandLabel names, so both rely on the dialog naming its widgets this way.
QSlider* Slider(CWaveletFilterDlg& dlg, int band) { return dlg.findChild<QSlider*>(QStringLiteral("bandSlider%1").arg(band)); }
QLabel* Label(CWaveletFilterDlg& dlg, int band) { return dlg.findChild<QLabel*>(QStringLiteral("bandLabel%1").arg(band)); }

}  // namespace

TEST(WaveletFilterDlgTest, BandsFollowTheRateAndDisabledPositionsAreKept)
{
    // Each row gives a sample rate, how many of the highest bands the dialog should disable, and
    // the expected labels of bands 2 and 14. Rates built on 11025 expect ～ and 22 kHz tops; rates
    // built on 48000 expect - and 24 kHz tops.
    const struct Row {
        int rate;
        // For example, 44100 expects 2: half the rate is 22050 Hz, below bands 0 and 1 (48K～96KHz
        // and 24K～48KHz). 11025 expects 4, and 192000 expects none.
        int disabled;  // bands 0 .. disabled-1 are off
        const char* band2;
        const char* band14;
    } rows[] = {
        {11025, 4, "11K～22KHz", "0～5Hz"},   {22050, 3, "11K～22KHz", "0～5Hz"},
        {44100, 2, "11K～22KHz", "0～5Hz"},   {48000, 2, "12K-24KHz", "0-6Hz"},
        {96000, 1, "12K-24KHz", "0-6Hz"},     {192000, 0, "12K-24KHz", "0-6Hz"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rate);
        CWaveletFilterDlg dlg;
        // Gains run 0.0, 0.1, ... 1.4 and are loaded with wavelet 7 before OnInitDialog builds the
        // sliders and labels from them.
        double gains[15];
        for (int b = 0; b < 15; ++b)
            gains[b] = 0.1 * b;
        dlg.SetValues(7, gains, r.rate);
        dlg.OnInitDialog();
        for (int b = 0; b < 15; ++b) {
            EXPECT_EQ(Slider(dlg, b)->isEnabled(), b >= r.disabled) << b;
            EXPECT_EQ(Label(dlg, b)->isEnabled(), b >= r.disabled) << b;
            // Every slider runs from 0 to 20. The other tests show that position 10 stands for 1.0
            // and 20 for 2.0, so each step is one tenth.
            EXPECT_EQ(Slider(dlg, b)->maximum(), 20);
        }
        // The top two labels are expected to be the same at every rate; the two label styles only
        // differ from band 2 on.
        EXPECT_EQ(Label(dlg, 0)->text(), QString::fromUtf8("48K～96KHz"));
        EXPECT_EQ(Label(dlg, 1)->text(), QString::fromUtf8("24K～48KHz"));
        EXPECT_EQ(Label(dlg, 2)->text(), QString::fromUtf8(r.band2));
        EXPECT_EQ(Label(dlg, 14)->text(), QString::fromUtf8(r.band14));
        // Wavelet index 7 is expected to show in the combo as Daubechies8.
        EXPECT_EQ(dlg.findChild<QComboBox*>("waveletCombo")->currentText(), QStringLiteral("Daubechies8"));
        dlg.findChild<QAbstractButton*>("okButton")->click();
        int wavelet = -1;
        double out[15];
        dlg.GetValues(&wavelet, out);
        EXPECT_EQ(wavelet, 7);
        // The expected gain truncates gain*10 the way the slider position does. A product such as
        // 0.1*3, which is 0.30000000000000004, still lands on position 3 and comes back as 0.3.
        // Disabled bands keep their value rather than being zeroed.
        for (int b = 0; b < 15; ++b)
            EXPECT_DOUBLE_EQ(out[b], int(gains[b] * 10.0) / 10.0) << b;  // disabled ones too
    }
    // The static helper gives band 6 in both label styles without building a dialog.
    EXPECT_EQ(CWaveletFilterDlg::BandLabel(6, 44100), QString::fromUtf8("690～1.4KHz"));
    EXPECT_EQ(CWaveletFilterDlg::BandLabel(6, 48000), QString::fromUtf8("0.75K-1.5KHz"));
}

TEST(WaveletFilterDlgTest, PositionsTruncateAndTheDefaultButtonKeepsTheWavelet)
{
    CWaveletFilterDlg dlg;
    double gains[15];
    // 0.35 times 10 truncates to position 3, not 4, and 2.0 gives the top position 20.
    std::fill(std::begin(gains), std::end(gains), 0.35);
    gains[4] = 2.0;
    dlg.SetValues(13, gains, 44100);
    dlg.OnInitDialog();
    EXPECT_EQ(Slider(dlg, 3)->value(), 3);
    EXPECT_EQ(Slider(dlg, 4)->value(), 20);
    dlg.findChild<QAbstractButton*>("okButton")->click();
    int wavelet = 0;
    double out[15];
    dlg.GetValues(&wavelet, out);
    EXPECT_DOUBLE_EQ(out[3], 0.3);
    EXPECT_DOUBLE_EQ(out[4], 2.0);

    // The wavelet is changed before the default button is pressed. The default button resets every
    // slider to 10 but leaves the combo at index 2, so OK returns wavelet 2 with all gains at 1.0.
    dlg.findChild<QComboBox*>("waveletCombo")->setCurrentIndex(2);
    dlg.findChild<QAbstractButton*>("defaultButton")->click();
    for (int b = 0; b < 15; ++b)
        EXPECT_EQ(Slider(dlg, b)->value(), 10);
    dlg.findChild<QAbstractButton*>("okButton")->click();
    dlg.GetValues(&wavelet, out);
    EXPECT_EQ(wavelet, 2);
    for (double g : out)
        EXPECT_DOUBLE_EQ(g, 1.0);
}

namespace {

// The document's path calls.
class DocumentLog : public CQuorvelObj::IDocument {
public:
    // Records each call, so the tests can check that the filtered file is named exactly once with
    // bAddToMRU FALSE, or not at all when a run changes nothing.
    void SetPathName(const std::string& strPath, BOOL bAddToMRU) override { calls.push_back({strPath, bAddToMRU}); }
    std::vector<std::pair<std::string, BOOL>> calls;
};

class WaveletCommandTest : public WaveWndTest {
protected:
    // Installs the scripted progress runner and the document log before each test. TearDown
    // removes them in reverse order before the base fixture tears down, so neither member stays
    // installed past the test.
    void SetUp() override
    {
        WaveWndTest::SetUp();
        SetProgressRunner(&m_runner);
        Obj().SetDocument(&m_document);
        // Gives the view a size and lets pending events run, so the redraw counts a test takes
        // start from a settled view.
        m_view->resize(640, 400);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        Obj().SetDocument(nullptr);
        SetProgressRunner(nullptr);
        WaveWndTest::TearDown();
    }
    // Runs the command; its dialog, when it comes, is answered by setting every band to pos (or
    // cancelled at -1). Whether the dialog came.
    bool Run(int pos)
    {
        // The handler runs when a CWaveletFilterDlg is shown. A negative pos presses Cancel;
        // otherwise all 15 sliders go to pos and OK is pressed. For example, Run(7) answers with
        // every gain at 0.7 and Run(10) with 1.0.
        WhenShown<CWaveletFilterDlg> driver([pos](CWaveletFilterDlg* dlg) {
            if (pos < 0) {
                dlg->findChild<QAbstractButton*>("cancelButton")->click();
                return;
            }
            for (int b = 0; b < 15; ++b)
                Slider(*dlg, b)->setValue(pos);
            dlg->findChild<QAbstractButton*>("okButton")->click();
        });
        // The command is started through InOuterLoop so the handler can answer its modal dialog.
        // Shown() is false when the command stopped before opening the dialog, as in the
        // free-space and save-question rows below.
        InOuterLoop([&] { Obj().WaveletFilterFile(); });
        return driver.Shown();
    }

    ScriptedProgressRunner m_runner;
    DocumentLog m_document;
};

// At 4 bytes per 16-bit stereo frame this is 66536 frames, and 66536 mod 16384 = 1000 frames lie
// past the last full block.
constexpr int kDataBytes = 4 * 65536 + 4000;  // three full blocks of 16384 frames and a rest

}  // namespace

TEST_F(WaveletCommandTest, ZeroGainsWriteTheHeaderAndSilenceIntoTheRecordingFileWhichBecomesCurrent)
{
    const std::string source = WriteWave("source.wav", MakePcmFormat(44100, 16, 2), Pattern(kDataBytes, 9), 1700000000);
    ASSERT_TRUE(Obj().OpenWave(source));
    // A single frame is drawn in wave mode and waited for, so flat() can first show that the
    // source draws as a non-silent wave. A later flat() can then only pass if the repaint read the
    // filtered file.
    Obj().m_frames.m_nFrameMode = 0;
    Obj().m_frames.m_nFrameKind[0] = FRAME_WAVE;
    Obj().Redraw();
    Obj().m_frames.WaitDrawThread();
    auto flat = [&] {
        const CFrameSet& f = Obj().m_frames;
        if (f.m_nWindowLen <= 0)
            return false;
        for (int i = 0; i < f.m_nWindowLen; ++i)
            if (f.m_pWaveWindow[0][i] != 0.0f || f.m_pWaveWindow[1][i] != 0.0f)
                return false;
        return true;
    };
    ASSERT_FALSE(flat());
    m_document.calls.clear();
    // The wavelet is preset in the frame set, and the dialog is answered without touching the
    // combo. m_nWavelet coming back as 11 therefore shows that the command carries this choice
    // through the dialog.
    Obj().m_frames.Wavelet = 11;
    ASSERT_TRUE(Run(0));
    EXPECT_EQ(Wave().m_nWavelet, 11);
    const std::vector<BYTE> in = ReadAll(source), out = ReadAll(RecordPath());
    ASSERT_EQ(out.size(), in.size());
    // The header is copied unchanged while every data byte becomes zero, since all gains are 0.
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + kWaveHeaderBytes, out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + kWaveHeaderBytes, out.end(), [](BYTE b) { return b == 0; }));
    EXPECT_EQ(Obj().WavePath(), RecordPath());
    EXPECT_EQ(Wave().m_strFile, RecordPath());
    EXPECT_EQ(Obj().m_bUnsaved, 1);
    ASSERT_EQ(m_document.calls.size(), 1u);
    EXPECT_EQ(m_document.calls[0], std::make_pair(RecordPath(), BOOL(FALSE)));  // titled, not in the recent list
    for (double g : Wave().m_dWaveletGain)
        EXPECT_EQ(g, 0.0);
    // The command's own repaint draws the filtered file.
    const int redraws = m_view->RedrawsRun();
    QApplication::processEvents();
    Obj().m_frames.WaitDrawThread();
    EXPECT_EQ(m_view->RedrawsRun(), redraws + 1);
    EXPECT_TRUE(flat());
}

TEST_F(WaveletCommandTest, ARefusedCancelledOrFailedRunChangesNothing)
{
    const std::string source = WriteWave("source.wav", MakePcmFormat(44100, 16, 2), Pattern(kDataBytes, 9));
    // temp.wav is the file RecordPath() names, and its old bytes must survive every row.
    WriteWave("temp.wav", MakePcmFormat(44100, 16, 2), Pattern(5000, 4));
    const std::vector<BYTE> oldTemp = ReadAll(RecordPath());
    enum Kind { kCancelChunk, kDiskFull, kNoRoom, kNoRoomHuge, kDialogCancel };
    const struct Row {
        const char* name;
        Kind kind;
    } rows[] = {
        {"cancel after chunk 1", kCancelChunk}, {"full disk after K bytes", kDiskFull},
        {"free space below the size", kNoRoom}, {"a 3,000,000,000-byte file", kNoRoomHuge},
        {"dialog cancelled", kDialogCancel},
    };
    const std::string big = Path("big.wav");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(Obj().OpenWave(source));
        // A sparse 3,000,000,000-byte file is made the current wave, so the size the message asks
        // for is that file's length. This count is larger than a 32-bit signed int can hold.
        if (r.kind == kNoRoomHuge) {
            std::ofstream(big).close();
            std::filesystem::resize_file(big, 3000000000LL);  // sparse
        }
        const std::set<std::string> folder = Folder();
        m_boxes.Clear();
        m_document.calls.clear();
        // Only the first row cancels, at chunk 1; the other rows pass 0.
        m_runner.CancelAtChunk(r.kind == kCancelChunk ? 1 : 0);
        platform::FileFaultPlan plan;
        // The write limit fills the disk after 70000 bytes, well short of the 266144 data bytes.
        // freeBytes 1000 is less than either source needs.
        if (r.kind == kDiskFull)
            plan.writeLimit = 70000;
        if (r.kind == kNoRoom || r.kind == kNoRoomHuge)
            plan.freeBytes = 1000;
        SetPlan(plan);
        if (r.kind == kNoRoomHuge)
            Obj().m_wave.m_strFile = big;
        // Gains preset to 0.5 show whether the dialog's answer was stored. Rows that reached OK
        // (chunk cancel and disk full) expect 0.7 even though their run failed. A cancelled dialog
        // or a refusal before the dialog keeps 0.5.
        std::fill(std::begin(Wave().m_dWaveletGain), std::end(Wave().m_dWaveletGain), 0.5);
        const bool noRoom = r.kind == kNoRoom || r.kind == kNoRoomHuge;
        // The free-space rows are refused before the dialog, so Run returns false only for them.
        EXPECT_EQ(Run(r.kind == kDialogCancel ? -1 : 7), !noRoom);
        SetPlan({});
        EXPECT_EQ(Obj().WavePath(), r.kind == kNoRoomHuge ? big : source);
        EXPECT_EQ(Obj().m_bUnsaved, 0);
        EXPECT_TRUE(m_document.calls.empty());
        // Neither the recording file nor the folder listing changes, so a failed run leaves no
        // partial output or extra file behind.
        EXPECT_EQ(ReadAll(RecordPath()), oldTemp);
        EXPECT_EQ(Folder(), folder);
        for (double g : Wave().m_dWaveletGain)
            EXPECT_EQ(g, r.kind == kDialogCancel || noRoom ? 0.5 : 0.7);
        const std::string folderText = m_dir.path().toStdString();
        switch (r.kind) {
        case kDiskFull:
            ASSERT_EQ(m_boxes.Log().size(), 1u);
            EXPECT_EQ(m_boxes.Log()[0].text, LoadString(41515));
            break;
        case kNoRoom:
            ASSERT_EQ(m_boxes.Log().size(), 1u);
            // The size asked for in the message is the source file's whole length, header
            // included, as ReadAll reads it.
            EXPECT_EQ(m_boxes.Log()[0].text, "ﾄﾞﾗｲﾌﾞ " + folderText + " の残り容量が十分ではありません。\n" +
                                                  std::to_string(ReadAll(source).size()) + " Bytes 必要です。");
            EXPECT_EQ(m_boxes.Log()[0].icon, UINT(MB_ICONEXCLAMATION));
            break;
        case kNoRoomHuge:
            ASSERT_EQ(m_boxes.Log().size(), 1u);
            EXPECT_EQ(m_boxes.Log()[0].text,
                      "ﾄﾞﾗｲﾌﾞ " + folderText + " の残り容量が十分ではありません。\n3000000000 Bytes 必要です。");
            std::filesystem::remove(big);
            break;
        default:
            EXPECT_TRUE(m_boxes.Log().empty());
            break;
        }
    }
}

TEST_F(WaveletCommandTest, AnUnsavedRecordingIsFilteredInPlaceOnlyAfterNo)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    const std::vector<BYTE> data = Pattern(kDataBytes, 3);
    // Each row answers the save question asked for an unsaved recording. Only No lets the dialog
    // appear and filters temp.wav in place; Yes with Save As cancelled and Cancel both stop before
    // the dialog.
    const struct Row {
        const char* name;
        int answer;       // to the save question
        bool saveAsOk;    // for Yes
        bool filtered;    // the recording file was filtered in place
        int unsaved;
    } rows[] = {
        {"No", IDNO, false, true, 1},
        {"Yes, Save As cancelled", IDYES, false, false, 1},
        {"Cancel", IDCANCEL, false, false, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WriteWave("temp.wav", wfx, data);
        // The recording file itself is opened and marked unsaved, which makes the command ask
        // before it overwrites that file.
        ASSERT_TRUE(Obj().OpenWave(RecordPath()));
        Obj().m_bUnsaved = 1;
        const std::vector<BYTE> before = ReadAll(RecordPath());
        const std::set<std::string> folder = Folder();
        m_boxes.Clear();
        m_boxes.Answer(r.answer);
        if (r.answer == IDYES)
            m_dialogs.CancelFile();
        EXPECT_EQ(Run(0), r.filtered);
        ASSERT_EQ(m_boxes.Log().size(), 1u);
        // Every answer follows the same single question, string 41458.
        EXPECT_EQ(m_boxes.Log()[0].text, LoadString(41458));
        EXPECT_EQ(Obj().WavePath(), RecordPath());
        EXPECT_EQ(Obj().m_bUnsaved, r.unsaved);
        // With No, the filtered data replaces the recording in place, so no new file appears in
        // the folder and the size stays the same.
        EXPECT_EQ(Folder(), folder);
        const std::vector<BYTE> after = ReadAll(RecordPath());
        ASSERT_EQ(after.size(), before.size());
        if (r.filtered)
            EXPECT_TRUE(std::all_of(after.begin() + kWaveHeaderBytes, after.end(), [](BYTE b) { return b == 0; }));
        else
            EXPECT_EQ(after, before);
    }
}

TEST_F(WaveletCommandTest, UnitGainsWithAnExactlyReconstructingFamilyGiveTheSourceBack)
{
    // A stereo sweep from 50 Hz to 20 kHz at most of full scale, over three full blocks and a
    // rest that is no power of two: neither the blocks' edges nor the rest may leave a trace.
    const int frames = kDataBytes / 4;
    std::vector<BYTE> data(std::size_t(frames) * 4);
    for (int i = 0; i < frames; ++i) {
        // This is a linear chirp: the phase's rate over 2π is 50 + 19950·t/span Hz, which is 50 Hz
        // at the start and 20000 Hz at the end. The right channel is a negated cosine of 1.5 times
        // the phase, with a peak of 20000.
        const double t = double(i) / 44100.0, span = double(frames) / 44100.0;
        const double phase = 2.0 * M_PI * (50.0 * t + (20000.0 - 50.0) * t * t / (2.0 * span));
        const auto left = std::int16_t(std::lround(30000.0 * std::sin(phase)));
        const auto right = std::int16_t(std::lround(-20000.0 * std::cos(1.5 * phase)));
        // Each 16-bit sample is stored little-endian, with k = 0 giving the low byte and k = 1 the
        // high one. Left sits at offset 0 and right at offset 2 in each 4-byte frame.
        for (int k = 0; k < 2; ++k) {
            data[std::size_t(i) * 4 + std::size_t(k)] = BYTE(std::uint16_t(left) >> (8 * k));
            data[std::size_t(i) * 4 + 2 + std::size_t(k)] = BYTE(std::uint16_t(right) >> (8 * k));
        }
    }
    const std::string source = WriteWave("sweep.wav", MakePcmFormat(44100, 16, 2), data);
    // Orthogonal Daubechies and Haar filters and the biorthogonal spline pair.
    for (int family : {7, 5, 11, 14}) {
        SCOPED_TRACE(CWaveletFilterBank::GetFilterName(family));
        ASSERT_TRUE(Obj().OpenWave(source));
        Obj().m_frames.Wavelet = family;
        // Position 10 answers every band with 1.0, and the stored gains are checked before the
        // output is.
        ASSERT_TRUE(Run(10));  // every band at 1.0
        for (double g : Wave().m_dWaveletGain)
            ASSERT_EQ(g, 1.0);
        const std::vector<BYTE> in = ReadAll(source), out = ReadAll(RecordPath());
        ASSERT_EQ(out.size(), in.size());
        EXPECT_TRUE(std::equal(in.begin(), in.begin() + kWaveHeaderBytes, out.begin()));
        int worst = 0;
        // Samples are rebuilt from little-endian byte pairs on both sides. The largest difference
        // over all of them may be at most one step, which allows for rounding back to 16 bits.
        for (std::size_t i = kWaveHeaderBytes; i + 1 < in.size(); i += 2) {
            const int a = std::int16_t(std::uint16_t(in[i] | (in[i + 1] << 8)));
            const int b = std::int16_t(std::uint16_t(out[i] | (out[i + 1] << 8)));
            worst = std::max(worst, std::abs(a - b));
        }
        EXPECT_LE(worst, 1);
        Obj().m_bUnsaved = 0;  // the next run may filter the recording file again
    }
}
