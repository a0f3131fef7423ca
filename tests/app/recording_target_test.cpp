// The recording target and the takes in it, against files the program did not make: an open or a
// copy never writes its source (a take a tagging tool extended included), the target from the
// settings records over nothing but a WAV file or the take left there, a take in a folder that
// may not be changed is saved as a copy, and a recording that got no byte asks nothing.
#include "WaveWndFixture.h"

#include "platform/StringTable.h"

#include <filesystem>
#include <fstream>

using namespace wavewnd_test;

namespace {

const char* const kNoTempFile =
    "テンポラリーファイルを作れませんでした。\r\nメニュー[表示]-[設定] [録音] タブからテンポラリーファイルを変更してください。";

class RecordingTargetTest : public RecordCommandsTest {
protected:
    void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A take in the program's own layout whose header declares declared of its data bytes.
    std::vector<BYTE> Take(std::size_t bytes, DWORD declared)
    {
        const std::string path = Path("take.tmp");
        EXPECT_TRUE(testsupport::WriteWaveFile(path, MakePcmFormat(44100, 16, 2), Pattern(bytes, 4),
                                               {.tStart = 1700000000, .headerDataBytes = declared}));
        std::vector<BYTE> b = ReadAll(path);
        std::filesystem::remove(path);
        return b;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : m_boxes.Log())
            texts.push_back(entry.text);
        return texts;
    }
};

// A LIST/INFO chunk of odd length, as a tagging tool appends it.
std::vector<BYTE> InfoChunk()
{
    const std::string title = "Room 3, left";  // 12 bytes + NUL: odd
    std::vector<BYTE> c = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', BYTE(title.size() + 1), 0, 0, 0};
    c.insert(c.end(), title.begin(), title.end());
    c.push_back(0);
    c[4] = BYTE(c.size() - 8);
    return c;
}

}  // namespace

TEST_F(RecordingTargetTest, OpeningOrCopyingAFileNeverWritesIt)
{
    // A saved take a tagging tool extended, and a take of the program's layout whose header is
    // behind but which is no take this program left (not the target, not marked).
    std::vector<BYTE> tagged = Take(8000, 8000);
    const std::vector<BYTE> info = InfoChunk();
    tagged.insert(tagged.end(), info.begin(), info.end());
    const std::vector<BYTE> behind = Take(8000, 4000);
    const struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        int64 shownBytes;
    } cases[] = {
        {"a tagged take", tagged, 8000},
        {"a file of the program's layout with its header behind", behind, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("looked-at.wav");
        WriteBytes(path, c.bytes);
        ASSERT_TRUE(Obj().OpenWave(path));
        EXPECT_EQ(Wave().m_llDataLength, c.shownBytes);
        EXPECT_EQ(ReadAll(path), c.bytes);
        // Saved elsewhere: a copy, the source as it was.
        m_dialogs.AnswerFile(Path("copy.wav"));
        ASSERT_TRUE(Obj().FileSaveAs());
        EXPECT_EQ(ReadAll(path), c.bytes);
        EXPECT_EQ(ReadAll(Path("copy.wav")), c.bytes);
        EXPECT_TRUE(m_boxes.Log().empty());
    }
    // Even the take this program left (marked in the settings), once tagged, is not cut when
    // offered: what follows its data is a chunk, no sound.
    WriteBytes(RecordPath(), tagged);
    Obj().m_strLeftRecording = RecordPath();
    ASSERT_TRUE(Obj().IsLeftTake(RecordPath()));
    m_boxes.Answer(IDNO);
    EXPECT_TRUE(Obj().OfferLeftRecording(RecordPath()));
    EXPECT_EQ(ReadAll(RecordPath()), tagged);
}

TEST_F(RecordingTargetTest, TheTargetFromTheSettingsRecordsOverNothingButAWaveFileOrTheTakeLeftThere)
{
    const std::vector<BYTE> notes = {'n', 'o', 't', 'e', 's', '\n'};
    const std::string notWave = "このファイルは WAVE ファイルではないため、録音で上書きしません。";
    const struct Case {
        const char* name;
        const char* file;
        int content;  // 0 none, 1 text, 2 a WAV file, 3 a take left with its header behind
        bool marked;  // the settings mark it as an unsaved take
        const char* reason;
        bool bare = false;  // the name as it stands, without a folder
    } cases[] = {
        {"a text file", "notes.txt", 1, false, "WAVE ファイル以外は処理できません。"},
        {"no file, a name that is no WAV", "notes.txt", 0, false, "WAVE ファイル以外は処理できません。"},
        {"a text file named .wav", "notes.wav", 1, false, notWave.c_str()},
        {"a text file named .wav, marked", "notes.wav", 1, true, nullptr},
        {"a WAV file", "old.WAV", 2, false, nullptr},
        {"the take left there", "left.wav", 3, false, nullptr},
        {"nothing there yet", "sub/new.wav", 0, false, nullptr},
        {"a name without its folder", "temp.wav", 0, false, "録音ファイルのフォルダが決まらないため、録音できません。", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = c.bare ? std::string(c.file) : Path(c.file);
        if (!c.bare) {
            std::filesystem::create_directories(std::filesystem::path(target).parent_path());
            std::filesystem::remove(target);
        }
        std::vector<BYTE> before;
        if (c.content == 1)
            before = notes;
        else if (c.content == 2)
            before = Take(4000, 4000);
        else if (c.content == 3)
            before = Take(4000, 0);
        if (c.content)
            WriteBytes(target, before);
        Obj().m_strTempWave = target;
        Obj().m_strLeftRecording = c.marked ? target : std::string();
        m_boxes.Clear();
        if (c.content == 3 || c.marked)
            m_boxes.Answer(IDNO);  // the take left there is offered first: let go
        const BOOL started = Obj().StartRecord();
        if (c.reason) {
            EXPECT_FALSE(started);
            EXPECT_EQ(Texts(), std::vector<std::string>{std::string(kNoTempFile) + "\n" + target + "\n" + c.reason});
            EXPECT_EQ(Wave().m_bRecording, 0);
            if (c.content) {
                EXPECT_EQ(ReadAll(target), before);
            } else if (!c.bare) {
                EXPECT_FALSE(std::filesystem::exists(target));
            }
            continue;
        }
        ASSERT_TRUE(started);
        Buffers(2);
        m_boxes.Answer(IDNO);
        Obj().Stop();
        EXPECT_EQ(CheckWaveFile(target).info.llDataLength, 2 * BufBytes());
        // The filtered-monitor file stays where the program keeps it, not beside the target.
        if (std::string(c.file).rfind("sub/", 0) == 0) {
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("sub")), {}), 1);
        }
    }
}

TEST_F(RecordingTargetTest, ATakeInAFolderThatMayNotBeChangedIsSavedAsACopy)
{
    ASSERT_TRUE(Obj().StartRecord());
    Buffers(3);
    m_boxes.Answer(IDCANCEL);
    Obj().Stop();
    ASSERT_EQ(Obj().m_bUnsaved, 1);
    const std::vector<BYTE> take = ReadAll(RecordPath());
    m_boxes.Clear();
    // The folder refuses the rename as a read-only one does: the take is copied.
    platform::FileFaultPlan plan;
    plan.renameErrno = EACCES;
    plan.renameFromContains = "temp.wav";
    SetPlan(plan);
    const std::string kept = Path("kept.wav");
    m_dialogs.AnswerFile(kept);
    ASSERT_TRUE(Obj().FileSaveAs());
    SetPlan(platform::FileFaultPlan{});
    EXPECT_TRUE(m_boxes.Log().empty());
    EXPECT_EQ(ReadAll(kept), take);
    EXPECT_EQ(Obj().m_bUnsaved, 0);
    EXPECT_EQ(Obj().WavePath(), kept);
    // It counts as saved: closing asks nothing.
    EXPECT_TRUE(Obj().QuerySaveRecording());
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(RecordingTargetTest, ARecordingThatStopsAtItsLimitBeforeAnyByteSaysSoAndAsksNothing)
{
    platform::FileFaultPlan plan;
    plan.freeBytes = CWaveWnd::kRecordReserveBytes;  // no room above the reserve
    SetPlan(plan);
    ASSERT_TRUE(Obj().StartRecord());
    m_boxes.Answer(IDOK);
    Buffers(3);
    SetPlan(platform::FileFaultPlan{});
    EXPECT_EQ(Wave().m_bRecording, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"録音先の空き容量が足りないため、何も録音されませんでした。\n"
                                                "(録音先には 10.0 Mbytes の空きを残します。)\n" +
                                                RecordPath()});
    EXPECT_EQ(Obj().m_bUnsaved, 0);
    EXPECT_EQ(GetProfileString("Parameter", "UnsavedRecording", "?"), "");
}
