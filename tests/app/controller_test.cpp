// The controller's start-up and shut-down in the view: the default file names, the capture
// format and block sizes, the settings through a start and a shut-down, "WinPos", the format of
// an opened file, and a frame set that cannot start.
#include "app/MainFrm.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"

#include <QApplication>
#include <QKeyEvent>
#include "audio/core/WaveFile.h"
#include "tests/support/WaveWriter.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QTemporaryDir>
#include <fstream>
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Each test gets a fresh temporary directory, whose Marvolet.ini the profile seam points at, and
// message boxes that record instead of showing. m_dir is declared before the seams because the
// profile seam's initialiser calls Path on it.
class ControllerTest : public ::testing::Test {
protected:
    // SetUp stops the test if the temporary directory could not be made, since the profile file
    // lives inside it.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, Path("Marvolet.ini")};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
};

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    // Compares field by field, cbSize included, so two formats match exactly when all seven fields
    // agree and padding bytes never count.
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.nAvgBytesPerSec == b.nAvgBytesPerSec &&
           a.nBlockAlign == b.nBlockAlign && a.wBitsPerSample == b.wBitsPerSample && a.cbSize == b.cbSize;
}

}  // namespace

// With an empty profile, every file name is expected to be the documents folder plus a fixed name,
// and the work folder the current folder. No message box may be shown.
TEST_F(ControllerTest, WithoutSettingsTheFileNamesPointIntoTheDocumentsFolder)
{
    CQuorvelView view;
    CQuorvelObj& obj = view.m_obj;
    ASSERT_TRUE(obj.IsStarted());
    const std::string docs = platform::DocumentsFolder();
    EXPECT_EQ(obj.m_strDocumentsDir, docs);
    EXPECT_EQ(obj.m_strFFTSpectrum, docs + "/test.csv");
    EXPECT_EQ(obj.m_strFFTSpectrumOpen, docs + "/test.csv");
    EXPECT_EQ(obj.m_strSaveCSVFile, docs + "/test.csv");
    EXPECT_EQ(obj.m_strCopyFileName, docs + "/copy.wav");
    EXPECT_EQ(obj.m_strTempWave, docs + "/temp.wav");
    EXPECT_EQ(obj.m_strWorkDir, platform::CurrentFolder());

    // 44100 Hz, 16 bit, stereo; "BufferFlag" 3 and "Zero" 0.
    EXPECT_TRUE(SameFormat(obj.m_wfx, MakePcmFormat(44100, 16, 2)));
    // The frame set is expected to carry the same format as the controller.
    EXPECT_TRUE(SameFormat(obj.m_frames.m_wfx, obj.m_wfx));
    // 2048 bytes is 512 frames of 4 bytes (16-bit stereo). BufferFlag 3 makes the block 512 << 3 =
    // 4096 frames, and Zero 0 leaves the block samples at 4096.
    EXPECT_EQ(obj.m_wave.m_nBuf[CWaveWnd::kBufBytes], 2048);
    EXPECT_EQ(obj.m_wave.m_nBuf[CWaveWnd::kBufBlockFrames], 4096);
    EXPECT_EQ(obj.m_sizes.m_nBlockSamples, 4096);
    // The filter dialog's sample-rate pointer must be set and must read 44100.
    ASSERT_NE(obj.m_wave.m_dlgFilter.m_pSampleRate, nullptr);
    EXPECT_EQ(*obj.m_wave.m_dlgFilter.m_pSampleRate, 44100u);
    // Both the client and the memory device contexts must already hold a handle after start-up.
    ASSERT_NE(obj.m_frames.m_pClientDC, nullptr);
    EXPECT_TRUE(obj.m_frames.m_pClientDC->GetSafeHdc() != nullptr);
    EXPECT_TRUE(obj.m_frames.m_dcMem.GetSafeHdc() != nullptr);
    EXPECT_EQ(obj.m_frames.m_bHasTimeStamp, 1);
    EXPECT_TRUE(m_boxes.Log().empty());
}

// Every value written before start-up must read back unchanged after shut-down. TextObj Kind,
// absent at start, is expected to be written with its default 1.
TEST_F(ControllerTest, SettingsSurviveAStartAndAShutDown)
{
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } strings[] = {
        {"SpecName", "FFTSpectrum", "/data/a.csv"},     {"SpecName", "FFTSpectrumOpen", "/data/b.csv"},
        {"Parameter", "SaveCSVFile", "/data/c.csv"},    {"Parameter", "CopyFileName", "/data/d.wav"},
        {"Parameter", "TempFileName2", "/data/e.wav"},
    };
    const struct {
        const char* section;
        const char* key;
        int value;
    } ints[] = {
        {"Parameter", "FreqMinSave", 700}, {"Parameter", "FreqMaxSave", 9000}, {"Parameter", "FreqPlace", 3},
        {"Parameter", "IntPlace", 1},      {"Parameter", "Sampling", 96000},   {"Parameter", "Bit", 24},
        {"Parameter", "StereoFlg", 0},     {"Param", "BufferFlag", 2},        {"TextObj", "SamplingRate", 1600},
        {"TextObj", "SelectCalam", 5},     {"TextObj", "RotCalam", 4},         {"TextObj", "RotChk", 0},
        {"Filter", "Freq1", 300},          {"Filter", "Freq2", 4000},
    };
    // Written before the view exists, because the values are expected to be read at start-up.
    for (const auto& s : strings)
        WriteProfileString(s.section, s.key, s.value);
    for (const auto& i : ints)
        WriteProfileInt(i.section, i.key, i.value);

    RECT rc{};
    {
        auto view = std::make_unique<CQuorvelView>();
        view->setGeometry(30, 40, 640, 480);
        CQuorvelObj& obj = view->m_obj;
        ASSERT_TRUE(obj.IsStarted());
        // 96000 Hz, 24 bit, mono: three bytes a frame, 1024 frames a buffer, "BufferFlag" 2.
        EXPECT_TRUE(SameFormat(obj.m_wfx, MakePcmFormat(96000, 24, 1)));
        // At 96000 Hz a buffer is 1024 frames of three bytes for 24-bit mono, 3072 bytes.
        // BufferFlag 2 makes the block 1024 x 4 = 4096 frames.
        EXPECT_EQ(obj.m_wave.m_nBuf[CWaveWnd::kBufBytes], 3072);
        EXPECT_EQ(obj.m_wave.m_nBuf[CWaveWnd::kBufBlockFrames], 4096);
        EXPECT_EQ(obj.m_wave.m_dlgFilter.m_nFreq1, 300);
        EXPECT_EQ(obj.m_textObj.SamplingRate, 1600);
        EXPECT_EQ(obj.m_textObj.Kind, 1);  // missing: its default
        // The window rectangle is taken before shut-down, to compare with WinPos afterwards.
        view->GetWindowRect(&rc);

        // Shut-down runs once: what changes after it is not written.
        obj.OnDestroy();
        // Changed after OnDestroy has already run. The profile checks below expect the original
        // 700 and /data/a.csv, so a second shut-down at the view's destruction must not write
        // these.
        obj.m_nFreqMinSave = 1;
        obj.m_strFFTSpectrum = "/elsewhere.csv";
    }
    for (const auto& s : strings)
        EXPECT_EQ(GetProfileString(s.section, s.key, ""), s.value) << s.key;
    for (const auto& i : ints)
        EXPECT_EQ(GetProfileInt(i.section, i.key, -1), i.value) << i.key;
    EXPECT_EQ(GetProfileInt("TextObj", "Kind", -1), 1);
    // WinPos width holds the right edge rc.right rather than the width. The real width is checked
    // separately as 640.
    EXPECT_EQ(GetProfileInt("WinPos", "x", -1), rc.left);
    EXPECT_EQ(GetProfileInt("WinPos", "width", -1), rc.right);
    EXPECT_EQ(rc.right - rc.left, 640);
    EXPECT_EQ(rc.bottom - rc.top, 480);
}

// SaveWindowPos stores the four edges, so width holds 900 and height 650. LimitCaptureSettings
// with 5 is expected to lower 96000 Hz, 24 bit to 44100 Hz, 16 bit; with 10 it leaves them
// unchanged.
TEST_F(ControllerTest, WindowPositionIsWrittenAsEdgesAndOldSystemsLimitTheCaptureSettings)
{
    CQuorvelObj::SaveWindowPos(RECT{100, 50, 900, 650});
    EXPECT_EQ(GetProfileInt("WinPos", "x", -1), 100);
    EXPECT_EQ(GetProfileInt("WinPos", "y", -1), 50);
    EXPECT_EQ(GetProfileInt("WinPos", "width", -1), 900);
    EXPECT_EQ(GetProfileInt("WinPos", "height", -1), 650);

    int rate = 96000, bits = 24;
    CQuorvelObj::LimitCaptureSettings(5, rate, bits);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(bits, 16);
    // Reset because the first call changed both values in place.
    rate = 96000, bits = 24;
    CQuorvelObj::LimitCaptureSettings(10, rate, bits);
    EXPECT_EQ(rate, 96000);
    EXPECT_EQ(bits, 24);
}

// A mono 16-bit file at 11025 Hz holding one second of zeros, 22050 bytes, opened through the main
// frame's active view.
TEST_F(ControllerTest, AnOpenedFileGivesItsFormatAndBlockSizes)
{
    const WAVEFORMATEX wfx = MakePcmFormat(11025, 16, 1);
    const std::string path = Path("tone.wav");
    ASSERT_TRUE(testsupport::WriteWaveFile(path, wfx, std::vector<BYTE>(22050, 0), {.tStart = 1700000000}));
    CMainFrame frame;
    CQuorvelObj& obj = frame.GetActiveView()->m_obj;
    ASSERT_TRUE(frame.GetActiveView()->m_obj.OpenWave(path));
    EXPECT_TRUE(SameFormat(obj.m_wfx, wfx));
    EXPECT_TRUE(SameFormat(obj.m_frames.m_wfx, wfx));
    // 128 frames a buffer at 11025 Hz, eight buffers a block.
    EXPECT_EQ(obj.m_wave.m_nBuf[CWaveWnd::kBufBytes], 256);
    EXPECT_EQ(obj.m_wave.m_nBuf[CWaveWnd::kBufBlockFrames], 1024);
    EXPECT_GE(obj.m_meter.m_fMeterCoef[0], 1.0f);

    // A refused file leaves the format as it was.
    EXPECT_FALSE(frame.GetActiveView()->m_obj.OpenWave(Path("missing.wav")));
    // The failed open must leave m_wfx at the earlier file's format.
    EXPECT_TRUE(SameFormat(obj.m_wfx, wfx));
}

// Zoom, undo and pick go straight through the wave frames. A drag from 300 to 100 zooms, the right
// button restores the position saved before the zoom, and a pick at one second records both the
// picked bytes and the position it came from.
TEST_F(ControllerTest, TheFramesZoomAndPickOnTheAudioWindowItself)
{
    CQuorvelView view;
    CQuorvelObj& obj = view.m_obj;
    ASSERT_TRUE(obj.IsStarted());
    obj.m_frames.SetupFrames(0);  // as the first drawing pass does
    obj.m_wave.m_llPosition = 4000;
    obj.m_frames.m_llDispStart = 0;
    CWaveFrame& f = obj.m_frames.m_waveFrame[0];
    // Scale 1 and offset 0 map pixel x to frame x, so the drag end 100 becomes the zoom's start
    // frame.
    f.m_dXScale = 1.0;
    f.m_dXOffset = 0.0;
    f.m_ptDragStart = POINT{300, 0};
    f.m_ptDragEnd = POINT{100, 0};
    f.ZoomIn();
    EXPECT_EQ(obj.m_frames.m_nZoomDepth, 1);
    // The drag runs right to left, and the position lands at the lower end: 100 frames times the
    // block align.
    EXPECT_EQ(obj.m_wave.m_llPosition, 100 * f.m_wfx.nBlockAlign);
    f.m_bDrawn = 1;
    // With m_bDrawn set, the right-button release is expected to be handled and to put the
    // position back to 4000.
    EXPECT_TRUE(f.OnRButtonUp(nullptr, 0, POINT{0, 0}, nullptr));
    EXPECT_EQ(obj.m_wave.m_llPosition, 4000);

    obj.m_frames.m_nContextKind = FRAME_WAVE;
    int pane = -9;
    ASSERT_TRUE(obj.m_frames.AnalyseAtTime(1.0, &pane));
    // One second in is nAvgBytesPerSec bytes. The position before the pick, 4000, is kept in
    // m_llPickedAt.
    EXPECT_EQ(obj.m_wave.m_llPickedPos, int64(obj.m_frames.m_wfx.nAvgBytesPerSec));
    EXPECT_EQ(obj.m_wave.m_llPickedAt, 4000);
}

TEST_F(ControllerTest, ArrowKeysChangeTheRangeAndStepThePosition)
{
    CQuorvelView view;
    CQuorvelObj& obj = view.m_obj;
    ASSERT_TRUE(obj.IsStarted());
    obj.m_wfx = MakePcmFormat(44100, 16, 2);
    obj.m_wave.m_wfx = obj.m_wfx;
    obj.m_wave.m_llDataLength = 1000000;
    // A reference, so each change the key handler makes to the first pane's range is seen
    // directly.
    double& range = obj.m_frames.m_dWaveRange[0];
    using Keys = CQuorvelObj::KeyState;
    // Worked cases: Up multiplies the range by 0.99 (10 to 9.9) but not below 0.01 s. Left steps
    // back a hundredth of the range: 0.001 s at 176400 bytes a second is 176 bytes. The position
    // never goes below 0, and Right stops at the last whole frame, 1000000 - 4 = 999996.
    struct Case {
        Keys keys;
        double before, after;
        int64 position, moved;
    } cases[] = {
        {Keys{false, true}, 10.0, 9.9, 5000, 5000},                  // Up
        {Keys{false, true}, 0.0101, 0.01, 5000, 5000},               // at least 0.01 s
        {Keys{false, false, false, true, true}, 9.5, 10.0, 0, 0},    // Shift+Down, capped
        {Keys{true}, 0.1, 0.1, 5000, 5000 - 176},                    // Left: a hundredth
        {Keys{true, false, false, false, false, true}, 0.1, 0.1, 20000, 20000 - 15840},  // Ctrl
        {Keys{true}, 0.1, 0.1, 100, 0},                              // not below 0
        {Keys{true, false, true}, 10.0, 10.0, 999000, 999996},       // Right wins, end of data
        {Keys{false, false, false, false, true, true}, 3.0, 3.0, 44, 44},  // no arrow: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        range = c.before;
        obj.m_wave.m_llPosition = c.position;
        obj.OnKeyDown(c.keys);
        EXPECT_DOUBLE_EQ(range, c.after);
        EXPECT_EQ(obj.m_wave.m_llPosition, c.moved);
    }

    // Through the view's own key events; a repeated release of a held key is no release.
    range = 10.0;
    // Sent through the view, Up scales 10 to 9.9. A release flagged as auto-repeat is ignored, so
    // the repeated press scales again to 9.801 (9.9 x 0.99). After the real release, a Shift press
    // alone changes nothing.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&view, &up);
    EXPECT_DOUBLE_EQ(range, 9.9);
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&view, &repeated);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&view, &again);
    EXPECT_NEAR(range, 9.801, 1e-9);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(&view, &shift);
    EXPECT_NEAR(range, 9.801, 1e-9);

    // With repeat play on, Up must leave the range alone; the flag is cleared afterwards.
    obj.m_wave.m_bRepeatPlay = 1;
    obj.OnKeyDown(Keys{false, true});
    EXPECT_NEAR(range, 9.801, 1e-9);
    obj.m_wave.m_bRepeatPlay = 0;
}

// The zoom command on FRAME_WAVE pane 0 must use only frame 0's drag, 200 to 300, and ignore frame
// 1's wider stale drag. The display start is expected to be reset to -1.
TEST_F(ControllerTest, WaveZoomActsOnTheFrameWhoseMenuWasOpenedOnly)
{
    CQuorvelView view;
    CQuorvelObj& obj = view.m_obj;
    ASSERT_TRUE(obj.IsStarted());
    obj.m_frames.SetupFrames(0);
    obj.m_frames.m_llDispStart = 0;
    for (CWaveFrame& f : obj.m_frames.m_waveFrame) {
        f.m_dXScale = 1.0;
        f.m_dXOffset = 0.0;
    }
    // Channel 2's frame keeps the drag points of an old selection.
    obj.m_frames.m_waveFrame[1].m_ptDragStart = POINT{10, 0};
    obj.m_frames.m_waveFrame[1].m_ptDragEnd = POINT{900, 0};
    obj.m_frames.m_waveFrame[0].m_ptDragStart = POINT{200, 0};
    obj.m_frames.m_waveFrame[0].m_ptDragEnd = POINT{300, 0};
    obj.OnFrameCommand(32842, FRAME_WAVE, 0);
    EXPECT_EQ(obj.m_frames.m_nZoomDepth, 1);
    EXPECT_EQ(obj.m_wave.m_llPosition, 200 * obj.m_frames.m_waveFrame[0].m_wfx.nBlockAlign);
    EXPECT_EQ(obj.m_frames.m_llDispStart, -1);
}

// The body runs in a child process with a small address space, where start-up must fail. It must
// show exactly one message with the expected text and leave Sampling and WinPos unwritten; the
// exit code carries the verdict.
TEST_F(ControllerTest, AFrameSetThatCannotStartEndsStartUpWithItsMessageAndWritesNothing)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's allocator aborts instead of failing an allocation";
#endif
    // The threadsafe style re-executes the test binary for the child instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto body = [this] {
        // Far less address space than the frame set's stores need.
        testsupport::LimitAddressSpace(200 * 1024);
        BOOL started = TRUE;
        {
            CQuorvelView view;
            // IsStarted is read inside the block, so the view is destroyed before the profile is
            // checked.
            started = view.m_obj.IsStarted();
        }
        const bool message = m_boxes.Log().size() == 1 &&
                             m_boxes.Log()[0].text == "メモリが不足しているため、起動できません。";
        const bool nothingWritten = GetProfileInt("Parameter", "Sampling", -1) == -1 &&
                                    GetProfileInt("WinPos", "x", -1) == -1;
        // std::exit keeps the child from returning into the test framework. The code is 0 only
        // when all three conditions hold.
        std::exit(!started && message && nothingWritten ? 0 : 1);
    };
    const testsupport::ChildrenTempIn childTemp(m_dir.path());
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}
