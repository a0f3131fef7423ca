// The sound device choice on the simulated sound card: what the dialog lists and selects, what
// OK and Cancel store, and that the audio window opens the device number that was stored.
#include "WaveWndFixture.h"

#include "app/dialogs/SelectSoundCardDlg.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace wavewnd_test;

namespace {

using platform::AudioDir;
using platform::AudioSimDeviceConfig;

std::vector<AudioSimDeviceConfig> Devices(const char* prefix, int n, int unreadable = -1)
{
    std::vector<AudioSimDeviceConfig> v;
    for (int i = 0; i < n; ++i) {
        AudioSimDeviceConfig c;
        c.name = std::string(prefix) + " " + std::to_string(i);
        c.readable = i == unreadable ? FALSE : TRUE;
        v.push_back(c);
    }
    return v;
}

// What the dialog showed when it came up.
struct Shown {
    std::vector<std::string> play, rec;  // the rows' texts
    int playRow = -2, recRow = -2;       // the selected rows (-1 none)
};

std::vector<std::string> Rows(const QListWidget* list)
{
    std::vector<std::string> v;
    for (int i = 0; i < list->count(); ++i)
        v.push_back(list->item(i)->text().toStdString());
    return v;
}

int SelectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
}

// How the user answers: rows to click (-1 clears the list's selection, nullopt leaves it), then
// OK or Cancel.
struct Answer {
    std::optional<int> playRow, recRow;
    bool ok = true;
};

class SoundDeviceTest : public WaveWndTest {
protected:
    // Runs the command with the answer given from inside the modal dialog.
    Shown Choose(const Answer& answer)
    {
        Shown shown;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CSelectSoundCardDlg*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seen = true;
            shown = {Rows(dlg->PlayList()), Rows(dlg->RecList()), SelectedRow(dlg->PlayList()),
                     SelectedRow(dlg->RecList())};
            auto pick = [](QListWidget* list, std::optional<int> row) {
                if (!row)
                    return;
                if (*row < 0)
                    list->clearSelection();
                else
                    list->setCurrentRow(*row);
            };
            pick(dlg->PlayList(), answer.playRow);
            pick(dlg->RecList(), answer.recRow);
            QTest::mouseClick(dlg->findChild<QPushButton*>(answer.ok ? "okButton" : "cancelButton"), Qt::LeftButton);
        });
        EXPECT_TRUE(Obj().SelectSoundCard());
        EXPECT_TRUE(seen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        return shown;
    }
    static int Stored(const char* key) { return GetProfileInt("SoundCard", key, -99); }
};

}  // namespace

// Lists, pre-selection and what OK stores, by device number.
TEST_F(SoundDeviceTest, RowsKeepTheirDeviceNumbersAndOkStoresTheChosenNumbers)
{
    struct Case {
        const char* name;
        int plays, unreadablePlay, recs;
        int storedPlay, storedRec;
        std::vector<std::string> playRows;
        int shownPlayRow, shownRecRow;
        Answer answer;
        int wantPlay, wantRec;
    };
    const std::vector<Case> cases = {
        {"two playback, one recording, 1/0 stored", 2, -1, 1, 1, 0, {"Out 0", "Out 1"}, 1, 0, {}, 1, 0},
        {"twelve playback devices, the twelfth chosen", 12, -1, 1, 0, 0,
         {"Out 0", "Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6", "Out 7", "Out 8", "Out 9", "Out 10", "Out 11"},
         0, 0, {11, std::nullopt, true}, 11, 0},
        {"device 1 of 3 unreadable, the second row", 3, 1, 1, 0, 0, {"Out 0", "Out 2"}, 0, 0, {1, std::nullopt, true}, 2, 0},
        {"a stored unlisted device selects no row", 3, 1, 1, 1, 0, {"Out 0", "Out 2"}, -1, 0, {}, -1, 0},
        {"a stored -1 selects no row", 2, -1, 1, -1, -1, {"Out 0", "Out 1"}, -1, -1, {0, std::nullopt, true}, 0, -1},
        {"OK without a recording row stores -1", 2, -1, 1, 0, 0, {"Out 0", "Out 1"}, 0, 0, {std::nullopt, -1, true}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AudioSim::Configure(Devices("In", c.recs), Devices("Out", c.plays, c.unreadablePlay)));
        WriteProfileInt("SoundCard", "DevIdNo1", c.storedPlay);
        WriteProfileInt("SoundCard", "DevIdNo2", c.storedRec);
        const Shown shown = Choose(c.answer);
        EXPECT_EQ(shown.play, c.playRows);
        EXPECT_EQ(shown.rec, std::vector<std::string>{"In 0"});
        EXPECT_EQ(shown.playRow, c.shownPlayRow);
        EXPECT_EQ(shown.recRow, c.shownRecRow);
        EXPECT_EQ(Stored("DevIdNo1"), c.wantPlay);
        EXPECT_EQ(Stored("DevIdNo2"), c.wantRec);
    }
    EXPECT_TRUE(m_boxes.Log().empty());  // the dialog itself shows no message
}

TEST_F(SoundDeviceTest, CancelWritesNothing)
{
    ASSERT_TRUE(AudioSim::Configure(Devices("In", 3), Devices("Out", 3)));
    platform::SetProfileFile(Path("fresh.ini"));  // nothing stored at all
    const Shown shown = Choose({1, 2, false});
    EXPECT_EQ(shown.playRow, 0);  // a first start selects device 0
    EXPECT_EQ(shown.recRow, 0);
    EXPECT_EQ(Stored("DevIdNo1"), -99);
    EXPECT_EQ(Stored("DevIdNo2"), -99);
}

// The next play opens the device number stored, not the list position.
TEST_F(SoundDeviceTest, TheNextPlayOpensTheChosenDeviceNumber)
{
    ASSERT_TRUE(AudioSim::Configure(Devices("In", 1), Devices("Out", 3, 1)));
    Choose({1, std::nullopt, true});
    ASSERT_EQ(Stored("DevIdNo1"), 2);
    const WAVEFORMATEX wfx = MakePcmFormat(44100, 16, 2);
    ASSERT_TRUE(OpenOut(WriteWave("play.wav", wfx, Pattern(2048 * 8))));
    AudioSim::AdvanceFrames(512);
    AudioSim::RunUntilQuiet();
    EXPECT_EQ(AudioSim::FramesProcessed(AudioDir::Output, 2), 512);
    EXPECT_EQ(AudioSim::FramesProcessed(AudioDir::Output, 1), 0);
    EXPECT_EQ(AudioSim::FramesProcessed(AudioDir::Output, 0), 0);
    Wave().CloseDevice(CWaveWnd::kOut);
    EXPECT_TRUE(m_boxes.Log().empty());
}

// Without a recording row the next recording refuses to open the device, with the message.
TEST_F(SoundDeviceTest, NoRecordingRowMakesTheNextRecordingReportTheBadChoice)
{
    ASSERT_TRUE(AudioSim::Configure(Devices("In", 2), Devices("Out", 1)));
    Choose({std::nullopt, -1, true});
    ASSERT_EQ(Stored("DevIdNo2"), -1);
    EXPECT_FALSE(OpenIn(44100, 16, 1, Pattern(2048)));
    EXPECT_EQ(Wave().m_hWaveIn, nullptr);
    ASSERT_EQ(m_boxes.Log().size(), 1u);
    EXPECT_EQ(m_boxes.Log()[0].text, "サウンドカードの選択項目が正しくありません。");
}
