// The controller's exports: the spectrum CSV through its dialog, the spectrum text file and its
// reading back, the waveform CSV of a selection, the WAV range commands, and every text writer
// against failed opens, full disks, I/O errors and failed renames.
#include "WaveWndFixture.h"

#include "app/dialogs/AsciiSaveDlg.h"
#include "app/dialogs/SelectOverlay.h"
#include "app/dialogs/SettingsPage.h"
#include "audio/ProgressSink.h"
#include "platform/Dialogs.h"
#include "platform/PopupMenu.h"
#include "platform/StringTable.h"
#include "res/Menus.h"
#include "ui/TextFileWriter.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <locale.h>
#include <map>

using namespace wavewnd_test;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, because the
// stream gives no characters.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode writes the \r\n line ends exactly as given.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Maps each file name in one folder, without recursing, to its content. Two snapshots are equal
// only if no file was added, removed or changed.
std::map<std::string, std::string> FolderContents(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = ReadText(e.path().string());
    return files;
}

// 16-bit PCM of the given samples (interleaved for stereo).
std::vector<BYTE> Pcm16(const std::vector<int>& samples)
{
    std::vector<BYTE> out;
    for (int s : samples) {
        // Little-endian, low byte first, in two's complement: -16 gives 0xF0 and then 0xFF.
        out.push_back(BYTE(s & 0xFF));
        out.push_back(BYTE((s >> 8) & 0xFF));
    }
    return out;
}

// Runs act on the modal dialog of type D once it is shown.
template <class D>
void WhenModal(std::function<void(D*)> act)
{
    // A zero-delay single shot runs once an event loop spins, which here is the dialog's own modal
    // loop, so the active modal widget is the dialog. The ASSERT ends only this lambda.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(dlg);
    });
}

class ExportsTest : public WaveWndTest {
protected:
    CFrameSet& Frames() { return Obj().m_frames; }
    // The spectrum frame of ch showing n bins at rate (bin i holds i / 10 dB), as the frame set
    // gives it to the frame at every drawing; m_spectrum[ch] points into the frame set's store.
    CFFT2DFrame& Spectrum(int ch, int n, int rate, int channels)
    {
        CFrameSet& s = Frames();
        CFFT2DFrame& f = s.m_fft2DFrame[ch];
        s.m_wfx = MakePcmFormat(DWORD(rate), 16, WORD(channels));
        f.m_wfx = s.m_wfx;
        s.m_nSpecPoints = n;
        for (int i = 0; i < n; ++i)
            s.m_pSpectrum[ch][i] = float(i) / 10.0f;
        // Keeps the store pointer so that a test can change one bin after the frame has its data.
        m_spectrum[ch] = s.m_pSpectrum[ch];
        f.SetData(n, s.m_pSpectrum[ch]);
        s.bHoldFlag = s.bHoldFlag2 = 0;
        s.m_bSpecInDB = 1;  // already levels: a drawing converts nothing
        f.m_bShowPeakHold = f.m_bShowAverage = 0;
        return f;
    }
    // A waveform selection of frames a..b of a loaded file on channel 1's frame.
    void Select(int64 a, int64 b)
    {
        // With scale 1, offset 0 and a display start of 0, the drag's x positions are read as
        // frame numbers, as the CSV tests below expect.
        CWaveFrame& f = Frames().m_waveFrame[0];
        f.m_wfx = Obj().m_wfx;
        Frames().m_llDispStart = 0;
        f.m_dXScale = 1.0;
        f.m_dXOffset = 0.0;
        f.m_ptDragStart.x = int(a);
        f.m_ptDragEnd.x = int(b);
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& b : m_boxes.Log())
            out.push_back(b.text);
        return out;
    }

    ScriptedProgressRunner m_runner;
    // Installs the scripted runner so that a test can watch each save chunk through OnChunk.
    platform::ScopedSeam m_runnerSeam{SetProgressRunner, &m_runner};
    float* m_spectrum[2] = {nullptr, nullptr};
};

}  // namespace

TEST_F(ExportsTest, EveryTextWriterFailsWholeWithOneMessage)
{
    fs::create_directory(Path("out"));
    const std::string target = Path("out/old.csv");
    const std::string old = "the old file\r\n";
    // 4096 bins and 5000 stereo samples make every file longer than 700 bytes, which the
    // fault-free loop at the end confirms. The twelfth-octave mode gives SaveBandCsv bands to
    // write.
    CFFT2DFrame& f = Spectrum(0, 4096, 44100, 1);
    f.SetBandMode(kBandModeTwelfthOctave);
    std::vector<float> samples(5000, 12.5f);
    const std::map<std::string, std::function<BOOL()>> writers = {
        {"SaveCsv", [&] { return f.SaveCsv(target, 0, 20000, 2, 2); }},
        {"SaveBandCsv", [&] { return f.SaveBandCsv(target, 20, 20000, 2, 2); }},
        {"WriteSamplesText",
         [&] { return CQuorvelObj::WriteSamplesText(target, 5000, MakePcmFormat(44100, 16, 2), samples.data(), samples.data()); }},
        {"SaveSpectrumFile", [&] { return Frames().SaveSpectrumFile(target, 0); }},
    };
    struct Fault {
        const char* name;
        platform::FileFaultPlan plan;
        std::string message;
    };
    // Four plans: opening any path under out/ fails with EACCES; writing stops after 700 bytes
    // with ENOSPC or with EIO; or the final rename fails with EACCES.
    platform::FileFaultPlan open, full, eio, rename;
    open.openErrno = EACCES;
    open.openPathContains = "/out/";
    full.writeLimit = 700;
    full.writeErrno = ENOSPC;
    eio.writeLimit = 700;
    eio.writeErrno = EIO;
    rename.renameErrno = EACCES;
    const Fault faults[] = {
        {"open", open, CTextFileWriter::kCannotCreate},
        {"full disk", full, CTextFileWriter::kNoSpace},
        {"I/O error", eio, std::string(CTextFileWriter::kSaveError) + "\n" + target + "\n" + platform::ErrorText(EIO)},
        {"rename", rename, std::string(CTextFileWriter::kSaveError) + "\n" + target + "\n" + platform::ErrorText(EACCES)},
    };
    // For every writer and fault: the old target is written with no plan active, the folder is
    // snapshotted, and the write runs under the plan. The test expects FALSE, exactly one message
    // and the folder byte for byte as before, so a failed save keeps the old file.
    for (const auto& [writer, write] : writers)
        for (const Fault& fault : faults) {
            SCOPED_TRACE(writer + " / " + fault.name);
            SetPlan({});
            WriteText(target, old);
            const auto before = FolderContents(Path("out"));
            m_boxes.Clear();
            SetPlan(fault.plan);
            EXPECT_FALSE(write());
            SetPlan({});
            // A failed open and a full disk have fixed texts. EIO and the rename failure give the
            // save error, the target path and the system's text, one per line.
            EXPECT_EQ(Messages(), std::vector<std::string>{fault.message});
            EXPECT_EQ(FolderContents(Path("out")), before);
        }
    // Without a fault each writes its file.
    for (const auto& [writer, write] : writers) {
        m_boxes.Clear();
        fs::remove(target);
        EXPECT_TRUE(write()) << writer;
        // More than 700 bytes shows that the write-limit faults above struck in the middle of each
        // file.
        EXPECT_GT(fs::file_size(target), 700u) << writer;
        EXPECT_TRUE(m_boxes.Log().empty()) << writer;
    }
}

TEST_F(ExportsTest, TheExportDialogChecksItsFieldsAndAsksAboutTheChannelFiles)
{
    // At 44100 the frequencies are capped at 22050.
    CAsciiSaveDlg dlg;
    dlg.m_nSampleRate = 44100;
    auto type = [&](int field, const char* text) { dlg.Field(field)->Edit()->setText(QString::fromUtf8(text)); };
    const struct {
        const char* low;
        const char* high;
        int low2, high2;
        bool accepted;
    } cases[] = {
        {"500", "30000", 500, 22050, true},   // half the rate at most
        {"3000", "500", 500, 3000, true},     // swapped
        {"1000", "1000", 1000, 1000, false},  // equal: stays open, no message
        {"25000", "30000", 22050, 22050, false},
    };
    // Highs above 22050 are lowered to it and a reversed pair is swapped. An equal pair keeps the
    // dialog open with no message; 25000..30000 becomes such a pair once both values are lowered.
    // The fields are stored even when the dialog is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.low) + ".." + c.high);
        dlg.m_strFileName = Path("rec.csv");
        dlg.setResult(0);
        // Pushes the members into the fields before typing; the result is reset so that each
        // accept is judged alone.
        dlg.UpdateData(FALSE);
        type(0, c.low);
        type(1, c.high);
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dlg.m_nFreqLow, c.low2);
        EXPECT_EQ(dlg.m_nFreqHigh, c.high2);
    }
    EXPECT_TRUE(m_boxes.Log().empty());

    // The arrows: a frequency stays at half the rate, the decimals within 0..5.
    dlg.m_nFreqHigh = 22050;
    dlg.m_nFreqDigits = 5;
    dlg.m_nLevelDigits = 0;
    dlg.UpdateData(FALSE);
    // The high frequency and the frequency decimals sit at their tops and the level decimals at
    // their bottom, so none of them moves. The low frequency, lowered to 22050 by the last row,
    // stays there too.
    dlg.Field(1)->stepUp();
    dlg.Field(2)->stepUp();
    dlg.Field(3)->stepDown();
    dlg.Field(0)->stepUp();
    EXPECT_EQ(dlg.m_nFreqHigh, 22050);
    EXPECT_EQ(dlg.m_nFreqDigits, 5);
    EXPECT_EQ(dlg.m_nLevelDigits, 0);
    EXPECT_EQ(dlg.m_nFreqLow, 22050);
    dlg.Field(3)->stepUp();
    EXPECT_EQ(dlg.m_nLevelDigits, 1);
    EXPECT_EQ(dlg.Field(3)->Edit()->text(), "1");

    // Typed values outside the fields' ranges are refused with the range message.
    for (auto [field, text] : {std::pair{1, "10000001"}, std::pair{2, "6"}}) {
        m_boxes.Clear();
        dlg.setResult(0);
        dlg.UpdateData(FALSE);
        type(0, "100");
        type(field, text);
        dlg.accept();
        EXPECT_EQ(dlg.result(), 0) << text;
        EXPECT_EQ(m_boxes.Log().size(), 1u) << text;
    }

    // The question concerns the files written: rec.csv alone asks nothing; rec_Ch1.csv does,
    // and No keeps the dialog open; rec_Ch2.csv only when channel 2 has a spectrum.
    m_boxes.Clear();
    WriteText(Path("rec.csv"), "x");
    // Fills valid values and accepts, reporting whether the dialog closed as accepted.
    auto ok = [&] {
        dlg.setResult(0);
        dlg.m_strFileName = Path("rec.csv");
        dlg.UpdateData(FALSE);
        type(0, "500");
        type(1, "3000");
        type(2, "2");
        dlg.accept();
        return dlg.result() == QDialog::Accepted;
    };
    // Neither an existing rec.csv nor, with channel 2 off, an existing rec_Ch2.csv raises the
    // question.
    EXPECT_TRUE(ok());
    EXPECT_TRUE(m_boxes.Log().empty());
    WriteText(Path("rec_Ch2.csv"), "x");
    EXPECT_TRUE(ok());
    EXPECT_TRUE(m_boxes.Log().empty());
    dlg.m_bChannel[1] = TRUE;
    // Scripts No for the next question; the dialog stays open, and the question shows string 41512
    // with Yes and No buttons and a warning icon.
    m_boxes.Answer(IDNO);
    EXPECT_FALSE(ok());
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, LoadString(41512));
    EXPECT_EQ(m_boxes.Log()[0].buttons, UINT(MB_YESNO));
    EXPECT_EQ(m_boxes.Log()[0].icon, UINT(MB_ICONEXCLAMATION));
    m_boxes.Answer(IDYES);
    EXPECT_TRUE(ok());
    // Channel 1's file alone is asked about too.
    fs::remove(Path("rec_Ch2.csv"));
    WriteText(Path("rec_Ch1.csv"), "x");
    dlg.m_bChannel[1] = FALSE;
    m_boxes.Clear();
    m_boxes.Answer(IDNO);
    EXPECT_FALSE(ok());
    EXPECT_EQ(m_boxes.Log().size(), 1u);
    // ChannelFile adds _Ch1 or _Ch2 before the extension according to the channel index, and
    // supplies .csv when the name has none.
    EXPECT_EQ(CAsciiSaveDlg::ChannelFile("/d/rec.csv", 0), "/d/rec_Ch1.csv");
    EXPECT_EQ(CAsciiSaveDlg::ChannelFile("/d/rec", 1), "/d/rec_Ch2.csv");
}

TEST_F(ExportsTest, TheSpectrumCommandWritesOneFilePerChannelWithTheDialogValues)
{
    Obj().m_wave.m_strFile = Path("rec.wav");
    Spectrum(0, 1024, 44100, 2);
    Spectrum(1, 1024, 44100, 2);
    // Channel 2's bin 23 gets -7.5 so the two files can be told apart. Its frequency is 23 × 44100
    // / 2048 = 495.26 Hz, and channel 1 keeps 23 / 10 = 2.3 there.
    m_spectrum[1][23] = -7.5f;
    WhenModal<CAsciiSaveDlg>([](CAsciiSaveDlg* dlg) {
        // The dialog proposes the wave's name with a .csv extension and the frequencies 500 and
        // 3000; field 3 is set to one decimal.
        EXPECT_EQ(dlg->FileEdit()->text().toStdString().substr(dlg->FileEdit()->text().size() - 7), "rec.csv");
        EXPECT_EQ(dlg->Field(0)->Edit()->text(), "500");
        EXPECT_EQ(dlg->Field(1)->Edit()->text(), "3000");
        dlg->Field(3)->Edit()->setText("1");
        dlg->accept();
    });
    Obj().SaveAsciiSpectrum();
    const std::string ch1 = ReadText(Path("rec_Ch1.csv")), ch2 = ReadText(Path("rec_Ch2.csv"));
    EXPECT_TRUE(m_boxes.Log().empty());
    EXPECT_NE(ch1.find("\r\n495.26,2.3\r\n"), std::string::npos);
    EXPECT_NE(ch2.find("\r\n495.26,-7.5\r\n"), std::string::npos);
    // Only the channel files are written, never rec.csv itself; the accepted decimal counts stay
    // on the controller.
    EXPECT_FALSE(fs::exists(Path("rec.csv")));
    EXPECT_EQ(Obj().m_nIntPlace, 1);
    EXPECT_EQ(Obj().m_nFreqPlace, 2);

    // Cancel keeps the values; a mono format writes channel 1 only.
    Obj().m_nIntPlace = 3;
    // Rejecting leaves the stored decimal count at 3.
    WhenModal<CAsciiSaveDlg>([](CAsciiSaveDlg* dlg) { dlg->reject(); });
    Obj().SaveAsciiSpectrum();
    EXPECT_EQ(Obj().m_nIntPlace, 3);
    fs::remove(Path("rec_Ch1.csv"));
    fs::remove(Path("rec_Ch2.csv"));
    Spectrum(0, 1024, 44100, 1);
    WhenModal<CAsciiSaveDlg>([](CAsciiSaveDlg* dlg) { dlg->accept(); });
    Obj().SaveAsciiSpectrum();
    EXPECT_TRUE(fs::exists(Path("rec_Ch1.csv")));
    EXPECT_FALSE(fs::exists(Path("rec_Ch2.csv")));
}

TEST_F(ExportsTest, SpectrumFileRoundTripAndTheOverlayChoice)
{
    CFrameSet& s = Frames();
    s.m_wfx = MakePcmFormat(44100, 16, 2);
    s.m_nSpecPoints = 4096;
    for (int i = 0; i < 4096; ++i) {
        s.m_pSpectrum[0][i] = float(i) * 0.01f - 3.0f;
        s.m_pSpectrum[1][i] = float(i % 97) * 0.125f;
    }
    s.m_bSpecInDB = 1;
    const std::string path = Path("spectrum.txt");
    // Scripts the answer of the next save chooser.
    m_dialogs.AnswerFile(path);
    Obj().SaveSpectrum();
    const std::string text = ReadText(path);
    // The first line gives the bin width: 44100 / 8192 = 5.38 Hz for 4096 points.
    EXPECT_EQ(text.substr(0, 21), "Resolution(Hz),5.38\r\n");
    EXPECT_EQ(Obj().m_strFFTSpectrum, path);

    // Reading the file back fills overlay slot 0. Every 37th bin of both channels is compared
    // within 1e-5.
    ASSERT_TRUE(s.OpenSpectrumFile(path));
    const OverlaySpectrum& slot = s.m_overlays[0];
    ASSERT_EQ(slot.nCount, 4096);
    EXPECT_EQ(slot.nSampleRate, 44100);
    for (int i = 0; i < 4096; i += 37) {
        EXPECT_NEAR(slot.pData[0][i], s.m_pSpectrum[0][i], 1e-5) << i;
        EXPECT_NEAR(slot.pData[1][i], s.m_pSpectrum[1][i], 1e-5) << i;
    }

    // A second spectrum in slot 1 with other values; the second line of the choice writes it.
    std::vector<float> other(4096, 42.0f);
    s.AddOverlay(0, other.data(), 4096, "other", 48000, 1, 0.0);
    s.AddOverlay(1, other.data(), 4096, "other", 48000, 1, 0.0);
    s.m_bOverlayMode = 1;
    // With overlay mode on, saving asks which spectrum to write. OK stays disabled and accept does
    // nothing until a line is selected.
    WhenModal<CSelectOverlaySpec>([](CSelectOverlaySpec* dlg) {
        ASSERT_EQ(dlg->List()->count(), 2);
        EXPECT_EQ(dlg->List()->item(1)->text(), "other");
        EXPECT_FALSE(dlg->OkButton()->isEnabled());
        dlg->accept();  // nothing chosen: stays open
        EXPECT_TRUE(dlg->isVisible());
        dlg->List()->item(1)->setSelected(true);
        EXPECT_TRUE(dlg->OkButton()->isEnabled());
        dlg->accept();
    });
    m_dialogs.AnswerFile(Path("slot1.txt"));
    Obj().SaveSpectrum();
    const std::string slot1 = ReadText(Path("slot1.txt"));
    // 48000 / 8192 = 5.86 Hz, from the chosen overlay's rate, and each 42 is written with five
    // decimals.
    EXPECT_EQ(slot1.substr(0, 21), "Resolution(Hz),5.86\r\n");
    EXPECT_NE(slot1.find("\r\n0.00,42.00000,42.00000\r\n"), std::string::npos);
}

TEST_F(ExportsTest, OpeningASpectrumFileShowsItOverTheSpectrum)
{
    const std::string wav = WriteWave("tone.wav", MakePcmFormat(44100, 16, 2), Pattern(44100 * 4, 3));
    ASSERT_TRUE(Obj().OpenWave(wav));
    CFrameSet& s = Frames();
    const std::string spectrumFile = Path("in.txt");
    // Two rows 10.77 Hz apart (44100 / 4096), each with one value per channel. Opening the file
    // turns pane 0 from the waveform to the spectrum, enters overlay mode and names the overlay
    // after the file.
    WriteText(spectrumFile, "Resolution(Hz),10.77\r\nnumber of data,2\r\nVertical-Axis,dB\r\nSampling Rate,44100\r\n"
                    "0.00,1.5,2.5\r\n10.77,3.5,4.5\r\n");
    s.m_nFrameMode = 1;
    s.m_nFrameKind[0] = FRAME_WAVE;
    s.m_nFrameKind[1] = FRAME_TRANS;
    m_dialogs.AnswerFile(spectrumFile);
    Obj().OpenSpectrum();
    EXPECT_EQ(s.m_nFrameKind[0], FRAME_FFT2D);
    EXPECT_EQ(s.m_bOverlayMode, 1);
    EXPECT_EQ(Obj().m_strFFTSpectrumOpen, spectrumFile);
    EXPECT_EQ(s.m_overlays[0].name, "in.txt");
    EXPECT_FLOAT_EQ(s.m_overlays[0].pData[1][1], 4.5f);
    // A file that is no spectrum file: the name stays, overlay mode goes off.
    WriteText(Path("bad.txt"), "nothing\r\n");
    m_dialogs.AnswerFile(Path("bad.txt"));
    Obj().OpenSpectrum();
    EXPECT_EQ(s.m_bOverlayMode, 0);
    // A refused file does not replace the remembered name.
    EXPECT_EQ(Obj().m_strFFTSpectrumOpen, spectrumFile);
}

TEST_F(ExportsTest, TheWaveformCsvOfASelection)
{
    // Values are percent of full scale with two decimals: 4044 gives 12.34, -16 gives -0.05, 32767
    // and -32768 give 100.00 and -100.00, 1638 gives 5.00, and 5 gives 0.02.
    const std::string stereo = WriteWave("st.wav", MakePcmFormat(44100, 16, 2),
                                         Pcm16({4044, -16, 32767, -32768, 0, 1638, 5, 5}));
    ASSERT_TRUE(Obj().OpenWave(stereo));
    // The end is exclusive: frames 0, 1 and 2 give three rows, one per stereo frame.
    Select(0, 3);
    m_dialogs.AnswerFile(Path("wave.csv"));
    Obj().OnFrameCommand(res::ID_WAVE_SAVE_CSV, FRAME_WAVE, 0);
    EXPECT_EQ(ReadText(Path("wave.csv")), "12.34,-0.05\r\n100.00,-100.00\r\n0.00,5.00\r\n");
    EXPECT_TRUE(m_boxes.Log().empty());

    // The pointer was last over the spectrum: nothing, not even the chooser.
    const std::size_t asked = m_dialogs.fileRequests.size();
    Obj().OnFrameCommand(res::ID_WAVE_SAVE_CSV, FRAME_FFT2D, 0);
    // The command named the spectrum pane, so no file chooser was requested.
    EXPECT_EQ(m_dialogs.fileRequests.size(), asked);

    // A selection past the data's end: only the frames read are written.
    Select(2, 100);
    m_dialogs.AnswerFile(Path("short.csv"));
    Obj().OnFrameCommand(res::ID_WAVE_SAVE_CSV, FRAME_WAVE, 0);
    // Only frames 2 and 3 exist within the selection 2..100.
    EXPECT_EQ(ReadText(Path("short.csv")), "0.00,5.00\r\n0.02,0.02\r\n");

    // Mono: one column.
    const std::string mono = WriteWave("mono.wav", MakePcmFormat(11025, 16, 1), Pcm16({4044, -16}));
    ASSERT_TRUE(Obj().OpenWave(mono));
    // A reversed selection 1..0 yields frame 0 alone.
    Select(1, 0);
    m_dialogs.AnswerFile(Path("mono.csv"));
    Obj().OnFrameCommand(res::ID_WAVE_SAVE_CSV, FRAME_WAVE, 0);
    EXPECT_EQ(ReadText(Path("mono.csv")), "12.34\r\n");
}

TEST_F(ExportsTest, TheWaveformCsvTakesAtMostFourSeconds)
{
    const std::string wav = WriteWave("long.wav", MakePcmFormat(11025, 16, 1), Pattern(11025 * 2 * 5, 4));
    ASSERT_TRUE(Obj().OpenWave(wav));
    // 44100 frames are exactly 4 s at 11025 Hz and give one line each. One frame more is refused
    // with a message, and no file is written.
    Select(0, 44100);
    m_dialogs.AnswerFile(Path("four.csv"));
    Obj().OnFrameCommand(res::ID_WAVE_SAVE_CSV, FRAME_WAVE, 0);
    EXPECT_TRUE(m_boxes.Log().empty());
    const std::string text = ReadText(Path("four.csv"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 44100);

    Select(0, 44101);
    m_dialogs.AnswerFile(Path("more.csv"));
    Obj().OnFrameCommand(res::ID_WAVE_SAVE_CSV, FRAME_WAVE, 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"範囲が広すぎです(4.0sec)。範囲は 4.0 sec 以下にしてください。"});
    EXPECT_FALSE(fs::exists(Path("more.csv")));
}

TEST_F(ExportsTest, TheWavRangeCommands)
{
    // 1000 stereo 16-bit frames; the filter panel is off, so it opens and asks first.
    const std::string wav = WriteWave("src.wav", MakePcmFormat(44100, 16, 2), Pattern(4000, 6));
    ASSERT_TRUE(Obj().OpenWave(wav));
    // Cancel answers the panel's question: the panel is left open and no file name is asked for.
    m_boxes.Answer(IDCANCEL);
    Obj().SaveFilteredData();
    EXPECT_EQ(Messages(), std::vector<std::string>{"デジタルフィルタの設定はよろしいですか？"});
    EXPECT_EQ(Wave().m_dlgFilter.m_bOpen, 1);
    EXPECT_TRUE(m_dialogs.fileRequests.empty());
    // This time, with the panel open, a name is asked for and all the data is saved: 4000 bytes,
    // and the same file size as the source.
    m_dialogs.AnswerFile(Path("all.wav"));
    Obj().SaveFilteredData();
    const WaveCheckResult all = CheckWaveFile(Path("all.wav"));
    ASSERT_TRUE(all.bAccepted);
    EXPECT_EQ(all.info.llDataLength, 4000);
    EXPECT_EQ(ReadAll(Path("all.wav")).size(), ReadAll(wav).size());

    // The shown range, with the live filter off for the save and on again after it.
    Wave().m_dlgFilter.m_bEnable = 1;
    // Display bytes 400..2000 make a 1600-byte data chunk.
    Frames().m_llDispStart = 400;
    Frames().m_llDispEnd = 2000;
    bool offDuringSave = false;
    // Runs on each progress chunk and records whether the live filter was off at that moment.
    m_runner.OnChunk([&](int) { offDuringSave = Wave().m_dlgFilter.m_bEnable == 0; });
    m_dialogs.AnswerFile(Path("shown.wav"));
    Obj().SaveDisplayedRange();
    const WaveCheckResult shown = CheckWaveFile(Path("shown.wav"));
    ASSERT_TRUE(shown.bAccepted);
    EXPECT_EQ(shown.info.llDataLength, 1600);
    EXPECT_EQ(Wave().m_dlgFilter.m_bEnable, 1);
    EXPECT_TRUE(offDuringSave);
}

TEST_F(ExportsTest, AWaveformDragAnsweredWithTheCsvCommandWritesTheSelection)
{
    platform::ScriptedPopupMenus menus;
    platform::ScopedSeam menusSeam(platform::SetPopupMenus, &menus);
    const std::string wav = WriteWave("drag.wav", MakePcmFormat(44100, 16, 2), Pattern(44100 * 4 * 12, 7));
    ASSERT_TRUE(Obj().OpenWave(wav));
    m_view->resize(900, 500);
    m_view->show();
    QCoreApplication::processEvents();
    CFrameSet& s = Frames();
    s.m_nFrameMode = 0;
    s.m_nFrameKind[0] = FRAME_WAVE;
    s.m_nChMode = 0;
    Obj().Redraw();
    s.WaitDrawThread();
    QCoreApplication::processEvents();
    CWaveFrame& f = s.m_waveFrame[0];
    ASSERT_EQ(f.m_bDrawn, 1);
    // A 300-pixel drag across the middle of the plot, with one move on the way. On release, the
    // scripted popup menu answers with the CSV command.
    const int y = (f.m_rcPlot.top + f.m_rcPlot.bottom) / 2;
    const int x0 = f.m_rcPlot.left + 100, x1 = x0 + 300;
    m_dialogs.AnswerFile(Path("drag.csv"));
    menus.Answer(res::ID_WAVE_SAVE_CSV);
    QTest::mousePress(m_view.get(), Qt::LeftButton, {}, QPoint(x0, y));
    QTest::mouseMove(m_view.get(), QPoint(x0 + 150, y));
    QTest::mouseMove(m_view.get(), QPoint(x1, y));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, QPoint(x1, y));
    ASSERT_EQ(menus.Log().size(), 1u);
    QCoreApplication::processEvents();
    int64 a = 0, b = 0;
    // The selection comes back as byte offsets. A stereo 16-bit frame is 4 bytes, so (b - a) / 4
    // rows are expected, each with one comma between the two channels.
    ASSERT_TRUE(s.GetWaveSelection(&a, &b));
    const std::string text = ReadText(Path("drag.csv"));
    EXPECT_EQ(m_dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    EXPECT_GT(b - a, 0);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), (b - a) / 4);
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), (b - a) / 4);
}

// A saved range takes its source's stamp, moved on to the range's start, and none from a source
// that has none: not the stamp of the file open before it.
TEST_F(ExportsTest, ASavedRangeIsStampedOnlyWhenItsSourceIs)
{
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    // 352800 bytes are 2 s of 44100 Hz stereo 16-bit audio, at 176400 bytes a second.
    const std::string stamped = WriteWave("stamped.wav", wfx, Pattern(352800, 2), 1700000000);
    const std::string plain = Path("plain.wav");
    ASSERT_TRUE(testsupport::WriteWaveFile(plain, wfx, Pattern(352800, 3), {.unstamped = true}));
    ASSERT_FALSE(CheckWaveFile(plain).info.bHasTime);
    const struct {
        const std::string& source;
        const char* target;
        bool stamped;
    } rows[] = {{stamped, "from-stamped.wav", true}, {plain, "from-plain.wav", false}};
    // The plain source is opened after the stamped one, so any stamp carried over would show in
    // the second row.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.target);
        ASSERT_TRUE(Obj().OpenWave(r.source));
        Frames().m_llDispStart = 176400;  // 1 s to 2 s
        Frames().m_llDispEnd = 352800;
        m_dialogs.AnswerFile(Path(r.target));
        Obj().SaveDisplayedRange();
        const WaveCheckResult saved = CheckWaveFile(Path(r.target));
        ASSERT_TRUE(saved.bAccepted);
        EXPECT_EQ(saved.info.llDataLength, 176400);
        EXPECT_EQ(saved.info.bHasTime, r.stamped);
        if (r.stamped) {
            // The saved range starts 1 s into the source, so its stamp is the source's stamp plus
            // one.
            EXPECT_EQ(saved.info.tStart, 1700000001);
        }
    }
}

// Cut-offs the filter cannot be designed for would save a plain copy under the filtered save's
// name: the command says so before it asks for a name, and writes nothing.
TEST_F(ExportsTest, AFilteredSaveWhoseCutOffsGiveNoFilterSaysSoBeforeTheJob)
{
    ASSERT_TRUE(Obj().OpenWave(WriteWave("src.wav", MakePcmFormat(44100, 16, 2), Pattern(40000, 6))));
    m_boxes.Answer(IDOK);  // the panel opens first, and its question is answered
    // The file chooser is cancelled, so this call only opens the panel.
    m_dialogs.CancelFile();
    Obj().SaveFilteredData();
    ASSERT_EQ(Wave().m_dlgFilter.m_bOpen, 1);
    const struct {
        int f1, f2;
        const char* target;
        bool saved;
    } rows[] = {
        {1000, 1040, "narrow.wav", false},
        {1000, 1005, "closer.wav", false},
        {1000, 2000, "band.wav", true},
    };
    // For each cut-off pair the filter is switched on. A pair that yields no filter must give the
    // single warning before any chooser is requested, and no file.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.target);
        Wave().m_dlgFilter.m_bEnable = 1;
        Wave().m_dlgFilter.m_nFreq1 = r.f1;
        Wave().m_dlgFilter.m_nFreq2 = r.f2;
        m_boxes.Clear();
        const std::size_t asked = m_dialogs.fileRequests.size();
        if (r.saved)
            m_dialogs.AnswerFile(Path(r.target));
        Obj().SaveFilteredData();
        EXPECT_EQ(std::filesystem::exists(Path(r.target)), r.saved);
        EXPECT_EQ(m_dialogs.fileRequests.size(), asked + (r.saved ? 1 : 0));
        if (r.saved) {
            EXPECT_TRUE(Messages().empty());
        } else {
            ASSERT_EQ(m_boxes.Log().size(), 1u);
            EXPECT_EQ(m_boxes.Log()[0].text, "このカットオフ周波数ではデジタルフィルタが作れません。\n"
                                             "カットオフ周波数を変えてから保存してください。");
            EXPECT_EQ(m_boxes.Log()[0].icon, UINT(MB_ICONEXCLAMATION));
        }
    }
}
