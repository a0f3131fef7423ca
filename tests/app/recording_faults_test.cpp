// A recording against a small or full disk and a failing device, on the simulated sound card:
// the size limit counts the old recording the new one replaces, a start that fails keeps the old
// recording and says why, every end that is not the user's own says why before the save
// question, and a take ended by a full disk can be played and saved at once.
#include "WaveWndFixture.h"

#include "app/CommandTable.h"
#include "platform/Dialogs.h"
#include "platform/StringTable.h"
#include "res/MainMenu.h"

#include <cstdio>
#include <filesystem>

using namespace wavewnd_test;

namespace {

constexpr int64 kMiB = 1048576;
const char* const kNoTempFile =
    "テンポラリーファイルを作れませんでした。\r\nメニュー[表示]-[設定] [録音] タブからテンポラリーファイルを変更してください。";

class RecordingFaultsTest : public RecordCommandsTest {
protected:
    void WriteOld(const std::vector<BYTE>& bytes)
    {
        std::ofstream f(RecordPath(), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    bool PartFilesLeft() const
    {
        for (const std::string& name : Folder())
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
                return true;
        return false;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : m_boxes.Log())
            texts.push_back(entry.text);
        return texts;
    }
};

}  // namespace

TEST_F(RecordingFaultsTest, TheLimitCountsTheRoomOfTheOldRecordingTheNewOneReplaces)
{
    // A 40 MiB disk that a 30 MB take of an earlier recording nearly fills: once it is replaced
    // there is room for about 20 MB of recording.
    {
        std::ofstream f(RecordPath(), std::ios::binary | std::ios::trunc);
        const std::vector<BYTE> chunk = Pattern(1000000, 3);
        for (int i = 0; i < 30; ++i)
            f.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
    }
    platform::FileFaultPlan plan;
    plan.diskBytes = 40 * kMiB;
    SetPlan(plan);
    ASSERT_TRUE(OpenIn(44100, 16, 1, Pattern(2048 * 20)));
    ASSERT_TRUE(Wave().StartRecord());
    EXPECT_GT(Wave().m_llRecordLimit, 40 * kMiB - CWaveWnd::kRecordReserveBytes - kMiB);
    EXPECT_LE(Wave().m_llRecordLimit, 40 * kMiB - CWaveWnd::kRecordReserveBytes - kWaveHeaderBytes);
    Buffers(5);
    EXPECT_EQ(Wave().m_bRecording, 1);
    EXPECT_EQ(Wave().m_llRecorded, 5 * 2048);
    ASSERT_TRUE(Wave().StopRecord());
    EXPECT_EQ(std::filesystem::file_size(RecordPath()), 98u + 5 * 2048);
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(RecordingFaultsTest, AStartThatFailsKeepsTheOldRecordingAndGivesTheSystemsReason)
{
    const std::vector<BYTE> old = Pattern(5000, 7);
    const struct Case {
        const char* name;
        int writeErrno;         // the first write fails with this (0: writes succeed)
        bool oldFile;           // an old recording is there
        bool deviceFails;       // the device does not start
        bool starts;
    } cases[] = {
        {"header write fails", EIO, true, false, false},
        {"disk full, nothing to replace", ENOSPC, false, false, false},
        {"device does not start", 0, true, true, false},
        // No room for a second file: the old recording (the user let it go) takes the header.
        {"disk full, the old recording is replaced in place", ENOSPC, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(RecordPath());
        if (c.oldFile)
            WriteOld(old);
        ASSERT_TRUE(OpenIn(44100, 16, 1, Pattern(2048 * 20)));
        platform::FileFaultPlan plan;
        if (c.writeErrno) {
            plan.writeLimit = 0;
            plan.writeErrno = c.writeErrno;
        }
        SetPlan(plan);
        if (c.deviceFails)
            AudioSim::Faults().startStatus = platform::AUDIO_ERROR;
        m_boxes.Clear();
        EXPECT_EQ(Wave().StartRecord(), c.starts ? TRUE : FALSE);
        AudioSim::Faults() = platform::AudioSimFaults{};
        if (c.starts) {
            EXPECT_EQ(std::filesystem::file_size(RecordPath()), 98u);
            Wave().StopRecord();
            SetPlan(platform::FileFaultPlan{});
            continue;
        }
        SetPlan(platform::FileFaultPlan{});
        EXPECT_EQ(Wave().m_bRecording, 0);
        EXPECT_FALSE(Wave().m_fileRec.IsOpen());
        EXPECT_FALSE(PartFilesLeft());
        if (c.oldFile)
            EXPECT_EQ(ReadAll(RecordPath()), old);
        else
            EXPECT_FALSE(std::filesystem::exists(RecordPath()));
        ASSERT_EQ(m_boxes.Log().size(), 1u);
        if (c.deviceFails)
            EXPECT_EQ(m_boxes.Log()[0].text, platform::AudioErrorText(platform::AUDIO_ERROR));
        else
            EXPECT_EQ(m_boxes.Log()[0].text,
                      std::string(kNoTempFile) + "\n" + RecordPath() + "\n" + platform::ErrorText(c.writeErrno));
    }
}

TEST_F(RecordingFaultsTest, AnEndThatIsNotTheUsersSaysWhyBeforeTheSaveQuestion)
{
    const int64 buffer = 2048;  // 512 frames of 44100 Hz, 16 bit, stereo
    const struct Case {
        const char* name;
        int64 freeBytes;
        int64 loseAfterFrames;
        std::string message;
    } cases[] = {
        {"under the reserve", CWaveWnd::kRecordReserveBytes + 3 * buffer, -1,
         "録音先の空き容量が残り少なくなったため、録音を終了しました。\n(録音先には 10.0 Mbytes の空きを残します。)\n" +
             RecordPath()},
        {"device lost", -1, 3 * 512 + 100, platform::AudioErrorText(platform::AUDIO_DEVICE_LOST)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::FileFaultPlan plan;
        plan.freeBytes = c.freeBytes;
        SetPlan(plan);
        AudioSim::Faults().loseAfterFrames = c.loseAfterFrames;
        m_boxes.Clear();
        ASSERT_TRUE(Obj().StartRecord());
        ASSERT_EQ(BufBytes(), buffer);
        m_boxes.Answer(IDOK);  // why it ended
        m_boxes.Answer(IDNO);  // the save question
        Buffers(6);
        AudioSim::Faults() = platform::AudioSimFaults{};
        SetPlan(platform::FileFaultPlan{});
        EXPECT_EQ(Wave().m_bRecording, 0);
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.message, LoadString(41458)}));
        EXPECT_EQ(CheckWaveFile(RecordPath()).info.llDataLength, 3 * buffer);
    }
    // The device's text is the program's own language.
    EXPECT_EQ(platform::AudioErrorText(platform::AUDIO_DEVICE_LOST).rfind("サウンドデバイスが動作しなくなりました。", 0), 0u);
}

TEST_F(RecordingFaultsTest, ATakeEndedByAFullDiskCanBePlayedAndSavedAtOnce)
{
    platform::FileFaultPlan plan;
    // Each buffer of 2048 bytes goes to the filtered-monitor file, then to the recording: the
    // sixth buffer's recording write fails after 100 bytes.
    plan.writeLimit = 98 + 5 * 2 * 2048 + 2048 + 100;
    plan.writeErrno = ENOSPC;
    SetPlan(plan);
    ASSERT_TRUE(Obj().StartRecord());
    ASSERT_EQ(BufBytes(), 2048);
    Buffers(10);
    SetPlan(platform::FileFaultPlan{});
    EXPECT_EQ(Wave().m_bRecording, 0);
    ASSERT_EQ(m_boxes.Log().size(), 1u);  // why it ended; the save question waits
    EXPECT_EQ(Obj().m_bUnsaved, 1);
    EXPECT_EQ(Wave().m_bFileLoaded, 1);
    for (UINT id : {res::cmd::ID_PLAY, res::cmd::ID_FILE_SAVE_AS})
        EXPECT_TRUE(QueryCommandState(Obj(), id).enabled) << id;
    // Saved to another place: the take moves there whole.
    const std::string target = Path("kept.wav");
    m_dialogs.AnswerFile(target);
    ASSERT_TRUE(Obj().FileSaveAs());
    EXPECT_EQ(Obj().m_bUnsaved, 0);
    const ReaderView r = ReadWithAllThree(target);
    EXPECT_TRUE(r.oursAccepted);
    EXPECT_GT(r.oursFrames, 0);
    EXPECT_EQ(r.sndfileFrames, r.oursFrames);
    EXPECT_EQ(r.soxiSamples, r.oursFrames);
}

TEST_F(RecordingFaultsTest, AStopFinishesTheTakeInTheFileRecordedIntoWhereverItsPathNowLeads)
{
    const std::string lostText = std::string("録音中に録音ファイルが移動または削除されたため、録音はこのファイルにはありません。\n") +
                                 Path("rec/temp.wav") + "\n録音したデータを保存しますか？";
    enum Kind { kFolderRemoved, kFileSwapped, kPathRefused, kHeaderFails };
    const struct Case {
        const char* name;
        Kind kind;
    } cases[] = {
        {"the recording's folder removed", kFolderRemoved},
        {"the file moved away and another put at its path", kFileSwapped},
        {"the path no longer opens", kPathRefused},
        {"the final header cannot be written", kHeaderFails},
    };
    const std::vector<BYTE> other = Pattern(700, 11);
    const std::vector<BYTE> input = Pattern(400000, 5);  // what the card records, from its start
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(Path("rec"));
        const std::string target = Path("rec/temp.wav"), kept = Path("kept.wav"), moved = Path("moved.wav");
        std::filesystem::remove(kept);
        Obj().m_strTempWave = target;
        m_boxes.Clear();
        ASSERT_TRUE(Obj().StartRecord());
        Buffers(4);
        platform::FileFaultPlan plan;
        switch (c.kind) {
        case kFolderRemoved:
            std::filesystem::remove_all(Path("rec"));
            break;
        case kFileSwapped: {
            std::filesystem::rename(target, moved);
            std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(other.data()), 700);
            break;
        }
        case kPathRefused:
            plan.openErrno = EACCES;
            plan.openPathContains = "rec/temp.wav";
            break;
        case kHeaderFails:
            plan.writeAtErrno = EIO;
            break;
        }
        Buffers(3);  // the recording goes on into the file it has open
        SetPlan(plan);
        const int64 recorded = Wave().m_llRecorded;
        ASSERT_EQ(recorded, 7 * 2048);
        const std::vector<BYTE> sound(input.begin(), input.begin() + recorded);
        if (c.kind == kFolderRemoved || c.kind == kFileSwapped) {
            m_boxes.Answer(IDYES);
            m_dialogs.AnswerFile(kept);
        } else {
            if (c.kind == kHeaderFails)
                m_boxes.Answer(IDOK);
            m_boxes.Answer(IDNO);
        }
        Obj().Stop();
        SetPlan(platform::FileFaultPlan{});
        EXPECT_FALSE(Wave().m_fileRec.IsOpen());
        std::vector<std::string> texts = Texts();
        if (c.kind == kFolderRemoved || c.kind == kFileSwapped) {
            // Said so, and saved from the file still open: every byte recorded, with its sizes.
            EXPECT_EQ(texts, std::vector<std::string>{lostText});
            const std::vector<BYTE> saved = ReadAll(kept);
            EXPECT_EQ(saved.size(), std::size_t(98 + recorded));
            EXPECT_TRUE(saved.size() >= sound.size() + 98 && std::equal(sound.begin(), sound.end(), saved.begin() + 98));
            EXPECT_EQ(ReadWithAllThree(kept).sndfileFrames, recorded / 4);
            EXPECT_EQ(Obj().WavePath(), kept);
            EXPECT_EQ(Obj().m_bUnsaved, 0);
            EXPECT_EQ(GetProfileString("Parameter", "UnsavedRecording", "?"), "");
            if (c.kind == kFileSwapped) {
                EXPECT_EQ(ReadAll(target), other);          // the other file is left alone
                EXPECT_EQ(ReadAll(moved), saved);           // the moved file got its header
                std::filesystem::remove(moved);
            }
        } else if (c.kind == kPathRefused) {
            // The final header went through the open file: the take is whole at its path.
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts[0], LoadString(41458));
            EXPECT_EQ(CheckWaveFile(target).info.llDataLength, recorded);
            EXPECT_EQ(ReadWithAllThree(target).sndfileFrames, recorded / 4);
        } else {
            // Said, with the system's reason; the take is offered again at the next start.
            EXPECT_EQ(texts, (std::vector<std::string>{"録音ファイルのヘッダーを書き直せませんでした。\n" + target + "\n" +
                                                           platform::ErrorText(EIO),
                                                       LoadString(41458)}));
            EXPECT_TRUE(RecordHeaderBehind(target));
        }
        std::filesystem::remove_all(Path("rec"));
    }
}
