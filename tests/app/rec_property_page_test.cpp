// The recording page: the data rate, free space and recordable time it estimates from the
// file-I/O seam's free space (also under a decimal-comma locale), the radios and the target
// button that update them, and a rate outside its table surviving OK.
#include "app/SettingData.h"
#include "app/dialogs/RecPropertyPage.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/core/FileIO.h"
#include "platform/core/MessageBoxTypes.h"
#include "platform/core/ScopedSeam.h"
#include "res/Strings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Tries each listed locale in order and leaves LC_ALL set to the first one that setlocale accepts;
// it returns false when none is installed. German and French use a comma as the decimal separator.
bool CommaLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name))
            return true;
    return false;
}

// A file of that length that takes (almost) no disk space.
void MakeSparse(const std::string& path, std::uintmax_t bytes)
{
    // The temporary stream is destroyed at the end of this statement, which closes the empty file
    // before resize_file extends it to the requested length.
    std::ofstream(path, std::ios::binary).flush();
    std::filesystem::resize_file(path, bytes);
}

// Holds the four label texts in the order Shown fills them: rate, free space, time and target.
struct Labels {
    std::string rate, free, time, target;
};

// Each test gets a fresh temporary folder and three scripted fakes. The seams install the fakes
// for the test's lifetime.
class RecPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed temporary folder stops the test here, before any path from it is used.
        ASSERT_TRUE(m_dir.isValid());
        res::RegisterStrings();
    }
    // Restores the "C" locale so that a comma locale chosen by one test cannot change number
    // formatting in the next.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    // free < 0: the free-space query fails.
    void SetFree(int64 free)
    {
        platform::FileFaultPlan plan;
        // A negative amount makes the fake's free-space query fail with EIO instead of reporting a
        // byte count.
        if (free < 0)
            plan.freeSpaceErrno = EIO;
        else
            plan.freeBytes = free;
        m_io.SetPlan(plan);
    }
    // A page loaded from the record and initialised as the sheet does at its first showing.
    std::unique_ptr<CRecPropertyPage> Page(const SettingData& d)
    {
        auto page = std::make_unique<CRecPropertyPage>();
        page->LoadSettings(d);
        // Loading comes before initialising, so the labels are built from the record rather than
        // from defaults.
        page->OnInitDialog();
        return page;
    }
    static std::string Text(const CRecPropertyPage& p, const char* name)
    {
        // The name must match a QLabel child of the page; findChild searches by object name.
        return p.findChild<QLabel*>(name)->text().toStdString();
    }
    static Labels Shown(const CRecPropertyPage& p)
    {
        return {Text(p, "dataRate"), Text(p, "freeSpace"), Text(p, "recTime"), Text(p, "targetFile")};
    }
    // Only these four fields are set; every other field keeps its default.
    static SettingData Record(int rate, int bits, int stereo, const std::string& target)
    {
        SettingData d;
        d.Sampling = rate;
        d.Bit = bits;
        d.StereoFlg = stereo;
        d.TempFileName2 = target;
        return d;
    }

    QTemporaryDir m_dir;
    platform::ScriptedFileIO m_io;
    platform::ScriptedDialogs m_dialogs;
    platform::ScriptedMessageBoxes m_boxes;
    // These seams are declared after the fakes they point to. They are therefore constructed after
    // the fakes and destroyed before them.
    platform::ScopedSeam m_ioSeam{platform::SetFileIO, &m_io};
    platform::ScopedSeam m_dialogSeam{platform::SetDialogs, &m_dialogs};
    platform::ScopedSeam m_boxSeam{platform::SetMessageBoxes, &m_boxes};
};

TEST_F(RecPageTest, EstimatesFromTheFreeSpaceInTheCAndACommaLocale)
{
    const std::string none = Path("none.wav");
    const std::string sparse = Path("sparse.wav");
    // 104857600 bytes is 100 Mbytes of 1048576 bytes. Targeting this existing file adds that much
    // to the free space shown (943.7 becomes 1043.7).
    MakeSparse(sparse, 104857600);
    // Example for the first row: 44100 Hz × 2 bytes × 2 channels is 176400 bytes/sec, or 172.3
    // Kbytes/sec. 1000000000 bytes is 953.7 Mbytes, and the label shows 10 Mbytes less. Dividing
    // 989514240 bytes by 176400 gives about 5609 s, which is 1h33m29s.
    const struct {
        int rate, bits, stereo;
        int64 free;  // -1: the query fails
        const std::string* target;
        const char *dataRate, *freeSpace, *time;
    } cases[] = {
        {44100, 16, 1, 1000000000, &none, "消費容量 : 172.3 Kbytes/sec", "残り容量 : 943.7 Mbytes", "録音可能時間 1h33m29s"},
        {44100, 16, 1, 1000000000, &sparse, "消費容量 : 172.3 Kbytes/sec", "残り容量 : 1043.7 Mbytes", "録音可能時間 1h43m24s"},
        {11025, 8, 0, 1000000000, &none, "消費容量 : 10.8 Kbytes/sec", "残り容量 : 943.7 Mbytes", "録音可能時間 24h55m52s"},
        {192000, 24, 1, 1000000000, &none, "消費容量 : 1125.0 Kbytes/sec", "残り容量 : 943.7 Mbytes", "録音可能時間 0h14m19s"},
        {44100, 16, 1, 5242880, &none, "消費容量 : 172.3 Kbytes/sec", "残り容量 : 0.0 Mbytes", "録音可能時間 0h0m0s"},  // under the reserve
        {44100, 16, 1, -1, &none, "消費容量 : 172.3 Kbytes/sec", "残り容量 : 0.0 Mbytes", "録音可能時間 0h0m0s"},
    };
    // The expected strings are the same in both passes, so the labels must use a dot whatever the
    // locale. The C pass has already run its checks when a missing comma locale skips the rest.
    for (const bool comma : {false, true}) {
        if (comma && !CommaLocale())
            GTEST_SKIP() << "no de_DE or fr_FR locale is installed (scripts/setup.sh installs locales-all)";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.freeSpace) + (comma ? " (comma locale)" : ""));
            SetFree(c.free);
            const auto page = Page(Record(c.rate, c.bits, c.stereo, *c.target));
            const Labels shown = Shown(*page);
            EXPECT_EQ(shown.rate, c.dataRate);
            EXPECT_EQ(shown.free, c.freeSpace);
            EXPECT_EQ(shown.time, c.time);
            EXPECT_EQ(shown.target, "ﾃﾝﾎﾟﾗﾘｰ･ﾌｧｲﾙ : " + *c.target);
        }
    }
    // No case opens a message box, not even the one whose free-space query fails.
    EXPECT_TRUE(m_boxes.Log().empty());
}

TEST_F(RecPageTest, EachRadioUpdatesTheLabels)
{
    // Each step changes one setting. For example, sampling0 at 16-bit stereo gives 11025 × 4 =
    // 44100 bytes/sec, or 43.1 Kbytes/sec. sampling5 at 8-bit mono gives 192000 bytes/sec, or
    // 187.5.
    SetFree(1000000000);
    const auto page = Page(Record(44100, 16, 1, Path("none.wav")));
    page->show();
    const struct {
        const char* button;
        const char* dataRate;
        const char* time;
    } steps[] = {
        {"sampling0", "消費容量 : 43.1 Kbytes/sec", "録音可能時間 6h13m58s"},
        {"bit0", "消費容量 : 21.5 Kbytes/sec", "録音可能時間 12h27m56s"},
        {"stereo0", "消費容量 : 10.8 Kbytes/sec", "録音可能時間 24h55m52s"},
        {"sampling5", "消費容量 : 187.5 Kbytes/sec", "録音可能時間 1h25m54s"},
        {"bit2", "消費容量 : 562.5 Kbytes/sec", "録音可能時間 0h28m38s"},
        {"stereo1", "消費容量 : 1125.0 Kbytes/sec", "録音可能時間 0h14m19s"},
        {"sampling1", "消費容量 : 129.2 Kbytes/sec", "録音可能時間 2h4m39s"},
        {"sampling2", "消費容量 : 258.4 Kbytes/sec", "録音可能時間 1h2m20s"},
        {"sampling3", "消費容量 : 281.2 Kbytes/sec", "録音可能時間 0h57m16s"},
        {"sampling4", "消費容量 : 562.5 Kbytes/sec", "録音可能時間 0h28m38s"},
        {"bit1", "消費容量 : 375.0 Kbytes/sec", "録音可能時間 0h42m57s"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button);
        auto* b = page->findChild<QAbstractButton*>(s.button);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isEnabled());  // a modern system: every rate and depth can be chosen
        b->click();
        EXPECT_EQ(Text(*page, "dataRate"), s.dataRate);
        EXPECT_EQ(Text(*page, "recTime"), s.time);
    }
    // The last steps leave sampling4, bit1 and stereo1, which is 96000 Hz × 2 × 2 = 384000
    // bytes/sec, or 375.0 Kbytes/sec.
    SettingData d;
    page->SaveSettings(d);
    EXPECT_EQ(d.Sampling, 96000);
    EXPECT_EQ(d.Bit, 16);
    EXPECT_EQ(d.StereoFlg, 1);
}

TEST_F(RecPageTest, TheTargetButtonTakesAnExistingFileOnlyAfterYes)
{
    SetFree(1000000000);
    const std::string first = Path("first.wav");
    const std::string existing = Path("existing.wav");
    MakeSparse(existing, 104857600);
    const auto page = Page(Record(44100, 16, 1, first));
    page->show();
    auto* button = page->findChild<QAbstractButton*>("targetButton");
    ASSERT_NE(button, nullptr);

    const struct {
        const char* what;
        bool answered;
        int question;  // the overwrite question's answer (0: not asked)
        const std::string* shownPath;
        const char* freeSpace;
    } steps[] = {
        {"cancelled chooser", false, 0, &first, "残り容量 : 943.7 Mbytes"},
        {"No to the question", true, IDNO, &first, "残り容量 : 943.7 Mbytes"},
        {"Yes to the question", true, IDYES, &existing, "残り容量 : 1043.7 Mbytes"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // The log is cleared at each step so that the size check below counts only the question
        // asked by this click.
        m_boxes.Clear();
        // The chooser's answer and the question's answer must be scripted before the click that
        // consumes them.
        if (s.answered)
            m_dialogs.AnswerFile(existing);
        else
            m_dialogs.CancelFile();
        if (s.question)
            m_boxes.Answer(s.question);
        button->click();
        // Only a chosen file that already exists brings the overwrite question; a cancelled
        // chooser asks nothing.
        ASSERT_EQ(m_boxes.Log().size(), s.question ? 1u : 0u);
        EXPECT_EQ(Text(*page, "targetFile"), "ﾃﾝﾎﾟﾗﾘｰ･ﾌｧｲﾙ : " + *s.shownPath);
        // After Yes, the existing 100-Mbyte file becomes the target, and its size is counted as
        // free space.
        EXPECT_EQ(Text(*page, "freeSpace"), s.freeSpace);
        EXPECT_EQ(page->m_strTempFile, *s.shownPath);
    }
    // The chooser opened on the target's folder with the target's name, as a WAV chooser.
    ASSERT_EQ(m_dialogs.fileRequests.size(), 3u);
    // The chooser receives the target's bare name, not its full path.
    EXPECT_EQ(m_dialogs.fileRequests[0].fileName, "first.wav");
    EXPECT_EQ(m_dialogs.fileRequests[0].defaultExtension, "wav");
    SettingData d;
    page->SaveSettings(d);
    EXPECT_EQ(d.TempFileName2, existing);
}

// A rate outside the table (only a record can hold one) selects no button, counts as 192000 and
// is kept by OK without a choice; bits outside it count as 24.
TEST_F(RecPageTest, ARateOutsideTheTableSelectsNoButtonAndSurvives)
{
    SetFree(1000000000);
    const auto page = Page(Record(32000, 16, 1, Path("none.wav")));
    page->show();
    // 32000 has no radio, so the sampling group has no checked button. The rate is counted as
    // 192000: 192000 × 2 × 2 = 768000 bytes/sec, or 750.0 Kbytes/sec.
    EXPECT_EQ(page->findChild<QButtonGroup*>("sampling")->checkedId(), -1);
    EXPECT_EQ(page->findChild<QButtonGroup*>("bit")->checkedId(), 1);
    EXPECT_EQ(Text(*page, "dataRate"), "消費容量 : 750.0 Kbytes/sec");
    page->findChild<QAbstractButton*>("stereo0")->click();
    // Leaving the page succeeds even though no rate button is chosen.
    ASSERT_TRUE(page->OnKillActive());
    // The record already holds 32000, so this check passes whether the page writes its own rate
    // back or leaves the field alone.
    SettingData d = Record(32000, 16, 1, "");
    page->SaveSettings(d);
    EXPECT_EQ(d.Sampling, 32000);
    EXPECT_EQ(d.StereoFlg, 0);
    EXPECT_EQ(d.Bit, 16);

    // 12 bits matches no radio; index 2 is the 24-bit button, as the radio test shows with bit2.
    SettingData odd = Record(44100, 12, 0, "");
    CRecPropertyPage p2;
    p2.LoadSettings(odd);
    EXPECT_EQ(p2.m_nBit, 2);
}

}  // namespace
