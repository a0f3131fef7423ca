// The audio window inside the controller on the simulated sound card: buffer sizing through the
// controller's block-size rule, the opening of both devices, the audio window's settings through
// a start and a shut-down, the capture settings that are checked when loaded, the files opened
// through it, the filter panel at shut-down, the margins and a start-up that runs out of memory.
#include "app/MainFrm.h"
#include "app/QuorvelObj.h"
#include "app/QuorvelView.h"
#include "audio/core/WaveFile.h"
#include "tests/support/WaveWriter.h"
#include "ui/CommonUi.h"
#include "platform/AudioSim.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"
#include "tests/support/ScriptedSeams.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

using platform::AudioSim;

namespace {

// Shown as the only message box when the chosen recording device number is out of range or no
// device exists; the device-opening test compares the box text with it.
constexpr const char* kMsgBadDevice = "サウンドカードの選択項目が正しくありません。";
// Expected as the single message box in the child process whose start-up runs out of address
// space.
constexpr const char* kMsgNoMemory = "メモリが不足しているため、起動できません。";

// Compares the seven fields one by one, cbSize included, so two formats match only when each field
// does.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.nAvgBytesPerSec == b.nAvgBytesPerSec &&
           a.nBlockAlign == b.nBlockAlign && a.wBitsPerSample == b.wBitsPerSample && a.cbSize == b.cbSize;
}

// The %2d pads to width two with a space: 3 gives "WaveletLevel 3" and 12 gives "WaveletLevel12",
// the same keys the stored-settings test writes by hand.
std::string WaveletKey(int i)
{
    char key[32];
    std::snprintf(key, sizeof key, "WaveletLevel%2d", i);
    return key;
}

// Every test here selects the simulated backend itself rather than the simulated-card helper, so
// the device numbers in the profile are whatever each test writes.
class AudioWindowTest : public testsupport::ScriptedSeamsTest {
protected:
    // Stops early when the base fixture already failed fatally, so no backend is chosen for a test
    // that will not run.
    void SetUp() override
    {
        ScriptedSeamsTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(platform::SetAudioBackend(platform::AudioBackendKind::Simulated));
        AudioSim::ResetAll();
    }
    // Pending simulated notices are handled before the reset, so none arrives after the devices
    // are cleared.
    void TearDown() override
    {
        AudioSim::RunUntilQuiet();
        AudioSim::ResetAll();
    }

    // A WAV file of the format holding nBytes of a counting pattern, stamped tStart.
    std::string WriteWave(const char* name, const WAVEFORMATEX& wfx, int64 nBytes, int64 tStart)
    {
        // Byte i holds i*7 truncated to a byte, so byte 1 is 7 and the pattern repeats every 256
        // bytes; the open-file test reads byte 1 back as 7.
        const std::string path = Path(name);
        std::vector<BYTE> data(static_cast<std::size_t>(nBytes));
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = BYTE(i * 7);
        EXPECT_TRUE(testsupport::WriteWaveFile(path, wfx, data, {.tStart = tStart}));
        return path;
    }

};

}  // namespace

// Each case runs for both sets, 0 for the input arrays and 1 for the output arrays, on one started
// controller.
TEST_F(AudioWindowTest, PrepareBuffersSizesEachDeviceStartFromTheBlockSizeRule)
{
    CQuorvelView view;
    CQuorvelObj& obj = view.m_obj;
    CWaveWnd& wave = obj.m_wave;
    ASSERT_TRUE(obj.IsStarted());

    // The rows fit block frames = a base per rate shifted left by the flag (44100 Hz: 512 << 3 =
    // 4096; 192000 Hz: 2048 << 5 = 65536), buffer bytes = base frames times block alignment, block
    // bytes = block frames times alignment, and the input count = 524288 / buffer bytes, at most
    // 512 (192000 Hz 24-bit stereo: 524288 / 12288 = 42).
    const struct {
        DWORD rate;
        WORD bits, channels;
        int flag;
        int bufBytes, blockFrames, blockBytes, inCount, outCount;
    } cases[] = {
        {44100, 16, 2, 3, 2048, 4096, 16384, 256, 24},
        {192000, 24, 2, 3, 12288, 16384, 98304, 42, 36},
        {192000, 24, 2, 8, 12288, 524288, 3145728, 42, 192},
        {192000, 24, 2, 5, 12288, 65536, 393216, 42, 60},
        {11025, 8, 1, 3, 128, 1024, 1024, 512, 6},     // 4096 input buffers, capped
        {8000, 16, 1, 0, 1024, 512, 1024, 512, 12},     // any other rate: base 512
        {48000, 16, 1, 6, 1024, 32768, 65536, 512, 48},
    };
    // Tracks how many frames each set's arrays held after the last sizing, so the fill below
    // writes only inside the old arrays.
    int sized[2] = {4096, 4096};  // frames of each path's arrays (start-up: 44100 Hz, flag 3)
    for (const auto& c : cases) {
        const WAVEFORMATEX wfx = MakePcmFormat(c.rate, c.bits, c.channels);
        for (int set = 0; set < 2; ++set) {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bits << " bit " << c.channels
                                            << " ch, flag " << c.flag << ", set " << set);
            // Both the controller's and the audio window's formats are set, since the sizing may
            // read either.
            obj.m_wfx = wave.m_wfx = wfx;
            wave.m_nBuf[CWaveWnd::kBufFlag] = c.flag;
            // Set 0 sizes the input arrays and set 1 the output arrays; the other set's arrays are
            // left as they were.
            float** pair = set == 0 ? obj.m_pInBuf : obj.m_pOutBuf;
            // Whatever the old arrays held must not show through the new ones.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < sized[set]; ++i)
                    pair[ch][i] = 1.0f;
            ASSERT_TRUE(wave.PrepareBuffers(set));
            // Recorded only after a successful sizing, ready for the next case's fill.
            sized[set] = c.blockFrames;
            EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufBytes], c.bufBytes);
            EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufBlockFrames], c.blockFrames);
            EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufBlockBytes], c.blockBytes);
            EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufInCount], c.inCount);
            EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufOutCount], c.outCount);
            for (int ch = 0; ch < 2; ++ch) {
                ASSERT_NE(pair[ch], nullptr);
                int nonZero = 0;
                for (int i = 0; i < c.blockFrames; ++i)
                    nonZero += pair[ch][i] != 0.0f;
                EXPECT_EQ(nonZero, 0) << "channel " << ch;
            }
        }
    }

    // A format the rule refuses (4-bit mono: block alignment 0) allocates nothing.
    float* before[2] = {obj.m_pInBuf[0], obj.m_pInBuf[1]};
    // Kept to show that the refused format leaves the counts as well as the arrays untouched.
    const int counts[2] = {wave.m_nBuf[CWaveWnd::kBufInCount], wave.m_nBuf[CWaveWnd::kBufOutCount]};
    obj.m_wfx = wave.m_wfx = MakePcmFormat(44100, 4, 1);
    EXPECT_FALSE(wave.PrepareBuffers(0));
    EXPECT_EQ(obj.m_pInBuf[0], before[0]);
    EXPECT_EQ(obj.m_pInBuf[1], before[1]);
    EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufInCount], counts[0]);
    EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufOutCount], counts[1]);
    // Neither the sizing nor the refusal shows a message box.
    EXPECT_TRUE(m_boxes.Log().empty());
}

// Each failing case must end with no device, one message box and the expected state; only the
// out-of-range cases skip the open call.
TEST_F(AudioWindowTest, DevicesOpenOnlyWithAValidChoiceAndReportTheLayersErrors)
{
    using platform::AudioSimDeviceConfig;
    const std::string good = WriteWave("good.wav", MakePcmFormat(48000, 16, 2), 19200, 1700000000);
    const std::string refused = WriteWave("odd.wav", MakePcmFormat(32000, 16, 1), 6400, 0);
    const AudioSimDeviceConfig stereo{"Simulated", 2, TRUE, {}, {}};
    const AudioSimDeviceConfig unreadable{"Unreadable", 2, FALSE, {}, {}};

    const struct Case {
        const char* name;
        int devIdNo2;
        std::vector<AudioSimDeviceConfig> inputs;
        platform::AudioStatus openStatus, formatStatus;
        // A case with message set expects that plain text with no icon; otherwise the box holds
        // the layer's text for layerText with the exclamation icon.
        const char* message;                  // the plain message, or null
        platform::AudioStatus layerText;      // else the layer's text for this status
        // The expected input state after the failure: 1 only for the unreadable device, 0 for the
        // rest.
        int state;
    } cases[] = {
        {"device -1", -1, {stereo}, platform::AUDIO_OK, platform::AUDIO_OK, kMsgBadDevice, platform::AUDIO_OK, 0},
        {"device = count", 1, {stereo}, platform::AUDIO_OK, platform::AUDIO_OK, kMsgBadDevice, platform::AUDIO_OK, 0},
        {"no devices", 0, {}, platform::AUDIO_OK, platform::AUDIO_OK, kMsgBadDevice, platform::AUDIO_OK, 0},
        {"unreadable", 0, {unreadable}, platform::AUDIO_OK, platform::AUDIO_OK, nullptr, platform::AUDIO_NOT_READABLE, 1},
        {"busy", 0, {stereo}, platform::AUDIO_BUSY, platform::AUDIO_OK, nullptr, platform::AUDIO_BUSY, 0},
        {"bad format", 0, {stereo}, platform::AUDIO_OK, platform::AUDIO_BAD_FORMAT, nullptr, platform::AUDIO_BAD_FORMAT, 0},
    };

    CQuorvelView view;
    CWaveWnd& wave = view.m_obj.m_wave;
    ASSERT_TRUE(view.m_obj.IsStarted());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One output device in each case; the inputs vary, so "device = count" (number 1 with one
        // input) and "no devices" are both out of range.
        ASSERT_TRUE(AudioSim::Configure(c.inputs, {stereo}));
        AudioSim::Faults().openStatus = c.openStatus;
        AudioSim::Faults().formatStatus = c.formatStatus;
        WriteProfileInt("SoundCard", "DevIdNo2", c.devIdNo2);
        // Snapshot of the open calls so far, so a case can check that no open happened.
        const int opens = AudioSim::Counters().opens;
        // Cleared before each case so the single expected box is this case's.
        m_boxes.Clear();
        WAVEFORMATEX wfx{};
        EXPECT_FALSE(wave.OpenWaveIn(Path("rec.wav"), 48000, 16, 1, &wfx));
        EXPECT_EQ(wave.m_hWaveIn, nullptr);
        EXPECT_EQ(wave.m_nState[CWaveWnd::kIn], c.state);
        ASSERT_EQ(m_boxes.Log().size(), 1u);
        if (c.message) {
            EXPECT_EQ(m_boxes.Log()[0].text, c.message);
            EXPECT_EQ(m_boxes.Log()[0].icon, 0u);
            EXPECT_EQ(AudioSim::Counters().opens, opens);  // no open call
        } else {
            EXPECT_EQ(m_boxes.Log()[0].text, platform::AudioErrorText(c.layerText));
            EXPECT_EQ(m_boxes.Log()[0].icon, UINT(MB_ICONEXCLAMATION));
        }
        // Faults are reset after each case so the next starts with a clean device.
        AudioSim::Faults() = platform::AudioSimFaults{};
    }

    // A good choice opens the device with the capture format, and its buffers can be had.
    AudioSim::ResetAll();
    WriteProfileInt("SoundCard", "DevIdNo2", 0);
    m_boxes.Clear();
    WAVEFORMATEX wfx{};
    // Stereo flag 0 asks for mono: 96000 Hz 24-bit mono has a block alignment of 3.
    ASSERT_TRUE(wave.OpenWaveIn(Path("rec.wav"), 96000, 24, 0, &wfx));
    EXPECT_TRUE(SameFormat(wfx, MakePcmFormat(96000, 24, 1)));
    EXPECT_TRUE(SameFormat(wave.m_wfx, wfx));
    ASSERT_NE(wave.m_hWaveIn, nullptr);
    EXPECT_TRUE(SameFormat(wave.m_hWaveIn->Format(), wfx));
    EXPECT_EQ(wave.m_strRecordFile, Path("rec.wav"));
    view.m_obj.m_wfx = wfx;
    ASSERT_TRUE(wave.PrepareBuffers(CWaveWnd::kIn));
    ASSERT_TRUE(wave.AllocHeaders(CWaveWnd::kIn));
    // 1024 frames of 3 bytes make a 3072-byte buffer, and 524288 / 3072 = 170 buffers, rounded
    // down.
    EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufInAlloc], 170);  // 524288 / 3072
    EXPECT_EQ(wave.m_hWaveIn->BufferCount(), 170);
    EXPECT_EQ(int(wave.m_hWaveIn->BufferBytes()), 3072);
    wave.CloseDevice(CWaveWnd::kIn);
    EXPECT_EQ(wave.m_hWaveIn, nullptr);
    // Closing the device also drops the buffer count back to 0.
    EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufInAlloc], 0);
    EXPECT_FALSE(wave.AllocHeaders(CWaveWnd::kIn));  // no device

    // The playback device: a refused file shows its own message and opens nothing.
    WriteProfileInt("SoundCard", "DevIdNo1", 0);
    // One snapshot serves the refused file and the out-of-range device below; neither may add an
    // open.
    const int opens = AudioSim::Counters().opens;
    EXPECT_FALSE(wave.OpenWaveOut(refused, &wfx));
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    // The refused file's message names its own rate rather than the plain device text.
    EXPECT_NE(m_boxes.Log()[0].text.find("32000 Hz"), std::string::npos);
    EXPECT_EQ(AudioSim::Counters().opens, opens);
    EXPECT_EQ(wave.m_hWaveOut, nullptr);
    // A refusal leaves the format of the last opened capture device in place.
    EXPECT_TRUE(SameFormat(wave.m_wfx, MakePcmFormat(96000, 24, 1)));  // unchanged

    // An out-of-range playback device: the plain message, no open.
    m_boxes.Clear();
    WriteProfileInt("SoundCard", "DevIdNo1", 5);
    EXPECT_FALSE(wave.OpenWaveOut(good, &wfx));
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, kMsgBadDevice);
    EXPECT_EQ(AudioSim::Counters().opens, opens);

    // A good file on a good device plays with the file's format.
    m_boxes.Clear();
    WriteProfileInt("SoundCard", "DevIdNo1", 0);
    ASSERT_TRUE(wave.OpenWaveOut(good, &wfx));
    EXPECT_TRUE(m_boxes.Log().empty());
    EXPECT_TRUE(SameFormat(wfx, MakePcmFormat(48000, 16, 2)));
    ASSERT_NE(wave.m_hWaveOut, nullptr);
    EXPECT_TRUE(SameFormat(wave.m_hWaveOut->Format(), wfx));
    // The data length is the 19200 bytes written into the good file.
    EXPECT_EQ(wave.m_llDataLength, 19200);
    EXPECT_EQ(wave.m_strFile, good);
    EXPECT_EQ(wave.m_nState[CWaveWnd::kOut], 0);
}

// The view lives in a scope of its own, so the profile is read only after its destruction has
// written the settings.
TEST_F(AudioWindowTest, SettingsStartFromTheDefaultsAndAreAllWrittenAtShutDown)
{
    // Both temporary files default into this folder.
    const std::string docs = platform::DocumentsFolder();
    {
        CQuorvelView view;
        CWaveWnd& wave = view.m_obj.m_wave;
        ASSERT_TRUE(view.m_obj.IsStarted());
        EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufFlag], 3);
        EXPECT_EQ(wave.m_strTempFile, docs + "/temp.dat");
        EXPECT_EQ(wave.m_strTempFilter, docs + "/tempfilter.dat");
        EXPECT_EQ(wave.m_dlgFilter.m_bEnable, 0);
        EXPECT_EQ(wave.m_dlgFilter.m_nFreq1, 1000);
        EXPECT_EQ(wave.m_dlgFilter.m_nFreq2, 2000);
        EXPECT_EQ(wave.m_dlgFilter.m_dCutoffLevel, 1.0);
        EXPECT_EQ(wave.m_dlgFilter.m_bPlay, 0);
        // Each wavelet gain starts at 1.
        for (double g : wave.m_dWaveletGain)
            EXPECT_EQ(g, 1.0);
        // The first filtering designs: the applied copy matches nothing.
        EXPECT_EQ(wave.m_dlgFilterApplied.m_nFreq1, 0);
        EXPECT_EQ(wave.m_dlgFilterApplied.m_nFreq2, 0);
        EXPECT_EQ(wave.m_dlgFilterApplied.m_dCutoffLevel, 0.0);
        EXPECT_EQ(wave.m_llPickedPos, -1);
        EXPECT_EQ(wave.m_llPickedAt, -1);
        EXPECT_EQ(wave.m_nFilterRingLen, 2304000);
        EXPECT_EQ(view.m_obj.m_rcMargin.top, 567);
        EXPECT_EQ(view.m_obj.m_rcMargin.right, 567);
    }
    // Every value checked above is also in the profile after shut-down, with nothing written
    // beforehand.
    EXPECT_EQ(GetProfileInt("Param", "BufferFlag", -1), 3);
    EXPECT_EQ(GetProfileString("Param", "TempFile", ""), docs + "/temp.dat");
    EXPECT_EQ(GetProfileString("Param", "TempFilter", ""), docs + "/tempfilter.dat");
    EXPECT_EQ(GetProfileInt("Filter", "Enable", -1), 0);
    EXPECT_EQ(GetProfileInt("Filter", "Freq1", -1), 1000);
    EXPECT_EQ(GetProfileInt("Filter", "Freq2", -1), 2000);
    EXPECT_EQ(GetProfileDouble("Filter", "CutoffLevel", -1), 1.0);
    EXPECT_EQ(GetProfileInt("Filter", "Play", -1), 0);
    // Fifteen gains, keys 0 to 14, each written back as the text "1".
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(GetProfileString("Wavelet", WaveletKey(i).c_str(), ""), "1") << WaveletKey(i);
}

// Values that cannot run (4-bit samples, 12345 Hz, stereo flag 7, buffer flag 99, files in another
// folder) fall back to the defaults, while in-range wavelet gains are kept.
TEST_F(AudioWindowTest, StoredSettingsThatCannotRunStartOnTheDefaults)
{
    WriteProfileInt("Parameter", "Bit", 4);
    WriteProfileInt("Parameter", "Sampling", 12345);
    WriteProfileInt("Parameter", "StereoFlg", 7);
    WriteProfileInt("Param", "BufferFlag", 99);
    WriteProfileString("Param", "TempFilter", "/elsewhere/filter.dat");
    WriteProfileString("Param", "TempFile", "/elsewhere/temp.dat");
    WriteProfileString("Wavelet", "WaveletLevel 3", "0.5");
    WriteProfileString("Wavelet", "WaveletLevel12", "2.25");
    {
        CQuorvelView view;
        CQuorvelObj& obj = view.m_obj;
        ASSERT_TRUE(obj.IsStarted());
        EXPECT_EQ(obj.m_nSampling, 44100);
        EXPECT_EQ(obj.m_nBit, 16);
        EXPECT_EQ(obj.m_nStereo, 1);
        // The rejected bit depth, rate and stereo flag become 44100 Hz 16-bit stereo, and the
        // audio window takes the same format.
        EXPECT_TRUE(SameFormat(obj.m_wfx, MakePcmFormat(44100, 16, 2)));
        EXPECT_TRUE(SameFormat(obj.m_wave.m_wfx, obj.m_wfx));
        EXPECT_EQ(obj.m_wave.m_nBuf[CWaveWnd::kBufFlag], 3);
        // Buffer flag 3 at 44100 Hz stereo gives the same 2048 and 16384 bytes as the first sizing
        // row.
        EXPECT_EQ(obj.m_wave.m_nBuf[CWaveWnd::kBufBytes], 2048);
        EXPECT_EQ(obj.m_wave.m_nBuf[CWaveWnd::kBufBlockBytes], 16384);
        EXPECT_EQ(obj.m_wave.m_strTempFilter, CWaveWnd::DefaultTempFilter());
        EXPECT_EQ(obj.m_wave.m_dWaveletGain[3], 0.5);
        EXPECT_EQ(obj.m_wave.m_dWaveletGain[12], 2.25);
        EXPECT_EQ(obj.m_wave.m_dWaveletGain[4], 1.0);
    }
    // Shut-down writes the defaults over the unusable stored values and keeps the gains read at
    // start-up.
    EXPECT_EQ(GetProfileInt("Parameter", "Bit", -1), 16);
    EXPECT_EQ(GetProfileInt("Parameter", "Sampling", -1), 44100);
    EXPECT_EQ(GetProfileInt("Parameter", "StereoFlg", -1), 1);
    EXPECT_EQ(GetProfileInt("Param", "BufferFlag", -1), 3);
    EXPECT_EQ(GetProfileString("Param", "TempFilter", ""), CWaveWnd::DefaultTempFilter());
    EXPECT_EQ(GetProfileString("Param", "TempFile", ""), CWaveWnd::DefaultTempFile());
    EXPECT_EQ(GetProfileDouble("Wavelet", "WaveletLevel 3", -1), 0.5);
    EXPECT_EQ(GetProfileDouble("Wavelet", "WaveletLevel12", -1), 2.25);
}

// A decimal comma in the C library's number handling must not change how the tolerance is read or
// written; the test skips when neither comma locale is installed.
TEST_F(AudioWindowTest, TheCutOffToleranceSurvivesACommaDecimalLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale installed";
    WriteProfileString("Filter", "CutoffLevel", "0.15");
    {
        CQuorvelView view;
        ASSERT_TRUE(view.m_obj.IsStarted());
        // Read back as 0.15 exactly, not cut at the period.
        EXPECT_EQ(view.m_obj.m_wave.m_dlgFilter.m_dCutoffLevel, 0.15);
    }
    const std::string text = GetProfileString("Filter", "CutoffLevel", "");
    // The text is taken first, then the C locale is put back before the comparison.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "0.15");
}

TEST_F(AudioWindowTest, AnOpenedFileIsHeldByTheAudioWindowAndARefusedOneChangesNothing)
{
    // 24-bit stereo has 6-byte frames, so 6 * 2205 bytes below are 2205 frames, a tenth of a
    // second at 22050 Hz.
    const WAVEFORMATEX wfx = MakePcmFormat(22050, 24, 2);
    const std::string first = WriteWave("first.wav", wfx, 6 * 2205, 1600000000);
    const std::string odd = WriteWave("odd.wav", MakePcmFormat(32000, 16, 2), 1280, 1700000000);

    // Opened through a main frame, whose active view's controller holds the audio window.
    CMainFrame frame;
    CQuorvelObj& obj = frame.GetActiveView()->m_obj;
    CWaveWnd& wave = obj.m_wave;
    // At construction the stamp is the current time, for the frame set and the audio window.
    EXPECT_EQ(wave.m_tStart, obj.m_frames.m_tTimeStamp);
    EXPECT_EQ(wave.m_dlgFilter.m_pSampleRate, &wave.m_wfx.nSamplesPerSec);
    EXPECT_TRUE(SameFormat(wave.m_wfx, obj.m_wfx));

    // A nonzero position before the open shows that opening a file puts it back to 0.
    wave.m_llPosition = 4000;
    ASSERT_TRUE(frame.GetActiveView()->m_obj.OpenWave(first));
    EXPECT_TRUE(m_boxes.Log().empty());
    // Checked after the open and again after each failed open, to show a failure changes none of
    // it.
    auto expectFirst = [&] {
        EXPECT_TRUE(SameFormat(wave.m_wfx, wfx));
        EXPECT_TRUE(SameFormat(obj.m_wfx, wfx));
        EXPECT_TRUE(SameFormat(obj.m_frames.m_wfx, wfx));
        EXPECT_EQ(wave.m_strFile, first);
        EXPECT_EQ(wave.m_llDataOffset, 98);
        EXPECT_EQ(wave.m_llDataLength, 6 * 2205);
        EXPECT_EQ(wave.m_tStart, 1600000000);
        EXPECT_EQ(obj.m_frames.m_tTimeStamp, 1600000000);
        EXPECT_EQ(obj.m_frames.m_bHasTimeStamp, 1);
        EXPECT_EQ(wave.m_bFileLoaded, 1);
        EXPECT_EQ(wave.m_llPosition, 0);
        // 256 frames of 6 bytes a buffer at 22050 Hz; both paths' arrays hold a block.
        EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufBytes], 1536);
        EXPECT_EQ(wave.m_nBuf[CWaveWnd::kBufBlockBytes], 2048 * 6);
        EXPECT_NE(obj.m_pInBuf[0], nullptr);
        EXPECT_NE(obj.m_pOutBuf[1], nullptr);
    };
    expectFirst();
    // A whole block of 2048 six-byte frames is read from the start of the data.
    ASSERT_EQ(wave.ReadBlock(first, 0), 2048 * 6);
    // Byte 1 of the data is 1 * 7 from the writer's pattern.
    EXPECT_EQ(wave.m_pBlockBuf[1], BYTE(7));
    EXPECT_EQ(wave.m_pBlockBuf[6 * 2205], 0);  // past the data end

    // A refused file and a missing one each show one message and leave the first file.
    for (const std::string& path : {odd, Path("missing.wav")}) {
        m_boxes.Clear();
        EXPECT_FALSE(frame.GetActiveView()->m_obj.OpenWave(path)) << path;
        EXPECT_EQ(m_boxes.Log().size(), 1u) << path;
        expectFirst();
    }
}

// The panel is opened on a view in its own scope, so its destruction runs the audio window's
// shut-down.
TEST_F(AudioWindowTest, AnOpenFilterPanelGoesBeforeTheAudioWindowShutsDown)
{
    {
        CQuorvelView view;
        CWaveWnd& wave = view.m_obj.m_wave;
        ToggleDigitalFilterDlg(wave.m_dlgFilter, view.m_obj.m_pFilterDlg, &view);
        ASSERT_FALSE(view.m_obj.m_pFilterDlg.isNull());
        // Both values are changed while the panel is open; only the enable flag is expected to be
        // off in the profile.
        wave.m_dlgFilter.m_bEnable = 1;
        wave.m_dlgFilter.m_nFreq1 = 300;
    }
    // The panel went first (the filter is off without it) and left its cut-off.
    EXPECT_EQ(GetProfileInt("Filter", "Enable", -1), 0);
    EXPECT_EQ(GetProfileInt("Filter", "Freq1", -1), 300);
}

// Only the left margin is stored beforehand; the other sides take the default of 567.
TEST_F(AudioWindowTest, MarginsAreReadWithTheirDefaultsAndWrittenOnRequest)
{
    WriteProfileInt("Margin", "left", 1000);
    CQuorvelView view;
    CQuorvelObj& obj = view.m_obj;
    EXPECT_EQ(obj.m_rcMargin.left, 1000);
    EXPECT_EQ(obj.m_rcMargin.top, 567);
    EXPECT_EQ(obj.m_rcMargin.bottom, 567);
    // Written, cleared and read back, so the values come from the profile and not from memory.
    obj.m_rcMargin = RECT{10, 20, 30, 40};
    obj.SaveMargins();
    obj.m_rcMargin = RECT{};
    obj.LoadMargins();
    EXPECT_EQ(obj.m_rcMargin.left, 10);
    EXPECT_EQ(obj.m_rcMargin.top, 20);
    EXPECT_EQ(obj.m_rcMargin.right, 30);
    EXPECT_EQ(obj.m_rcMargin.bottom, 40);
}

// Runs in a child process so that limiting the address space does not reach the rest of the test
// run.
TEST_F(AudioWindowTest, AnAudioWindowThatCannotStartEndsStartUpAndWritesNothing)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's allocator aborts instead of failing an allocation";
#endif
    // The threadsafe style starts the child anew rather than forking a process that may already
    // run threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto body = [this] {
        // Stored before the limit so that a stored flag of 5 can show the settings were never
        // read.
        WriteProfileInt("Param", "BufferFlag", 5);
        // Less address space than the audio window's 24 MB of conversion buffers.
        testsupport::LimitAddressSpace(12 * 1024);
        BOOL started = TRUE;
        BOOL waveFailed = FALSE;
        {
            CQuorvelView view;
            const CWaveWnd& wave = view.m_obj.m_wave;
            started = view.m_obj.IsStarted();
            // It gave up before reading its settings, and kept no buffer.
            waveFailed = wave.m_nBuf[CWaveWnd::kBufFlag] == 3 && !wave.m_pBlockBuf && !wave.m_pFilterPcm &&
                         !wave.m_pFilterFloat[0] && !wave.m_pFilterFloat[1];
        }
        const bool message = m_boxes.Log().size() == 1 && m_boxes.Log()[0].text == kMsgNoMemory;
        // Nothing is written at shut-down: no sampling rate, no window position, and the buffer
        // flag still reads 5.
        const bool nothingWritten = GetProfileInt("Parameter", "Sampling", -1) == -1 &&
                                    GetProfileInt("Param", "BufferFlag", -1) == 5 &&
                                    GetProfileInt("WinPos", "x", -1) == -1;
        // The child exits 0 only when the controller did not start and all three checks hold; any
        // other result exits 1.
        std::exit(!started && waveFailed && message && nothingWritten ? 0 : 1);
    };
    const testsupport::ChildrenTempIn childTemp(m_dir.path());
    // The empty pattern accepts any output from the child; only its exit code is checked.
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}
