// The progress dialog: its texts, the one start of its job after the first show, the close
// button that only raises the cancel flag, and the result that follows the job's.
#include "app/QuorvelView.h"
#include "app/dialogs/ProgressDlg.h"
#include "platform/Profile.h"
#include "platform/MessageBox.h"
#include "platform/core/ScopedSeam.h"
#include "res/Strings.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QShowEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

class ProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override { res::RegisterStrings(); }

    static CProgressDlg* Modal()
    {
        return qobject_cast<CProgressDlg*>(QApplication::activeModalWidget());
    }
    static QString Text(CProgressDlg* dlg) { return dlg->findChild<QLabel*>("progressText")->text(); }
    static int Bar(CProgressDlg* dlg) { return dlg->findChild<QProgressBar*>("progressBar")->value(); }

    // A job of nChunks chunks through the sink; onChunk runs inside the job after each chunk,
    // before the job's step, as the user acting while the chunk was written.
    ProgressJob Job(int nChunks, std::function<void(int chunk, CProgressDlg* dlg)> onChunk = {})
    {
        return [this, nChunks, onChunk](IProgressSink& sink) -> BOOL {
            ++m_nStarts;
            for (int i = 1; i <= nChunks; ++i) {
                m_finished.push_back(i);
                if (onChunk && Modal())
                    onChunk(i, Modal());
                if (!ProgressAfterChunk(sink, i, nChunks)) {
                    CProgressDlg* dlg = Modal();
                    m_bUpWhenStopped = dlg && dlg->isVisible() && dlg->m_bCancel;
                    return FALSE;
                }
                if (CProgressDlg* dlg = Modal())
                    m_texts.push_back(Text(dlg).toStdString());
            }
            return TRUE;
        };
    }

    CProgressDlgRunner m_runner;
    platform::ScopedSeam m_runnerSeam{SetProgressRunner, &m_runner};
    int m_nStarts = 0;
    std::vector<int> m_finished;
    std::vector<std::string> m_texts;
    bool m_bUpWhenStopped = false;  // the dialog was still shown, with the flag set, when the job stopped
};

}  // namespace

TEST_F(ProgressDlgTest, ShowsThePercentOfTheWorkDone)
{
    CProgressDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("計算中"));
    EXPECT_EQ(dlg.findChild<QPushButton*>("closeButton")->text(), QString::fromUtf8("閉じる(&C)"));
    EXPECT_TRUE(Text(&dlg).isEmpty());
    struct Case {
        int done, total;
        const char* text;
        int bar;
    } cases[] = {
        {0, 0, "処理中 50 % 終了しました。", 50},
        {7, 9, "処理中 77 % 終了しました。", 77},  // 700 / 9, truncated
        {1, 3, "処理中 33 % 終了しました。", 33},
        {40, 40, "処理中 100 % 終了しました。", 100},
    };
    for (const Case& c : cases) {
        dlg.SetProgress(c.done, c.total);
        EXPECT_EQ(Text(&dlg).toStdString(), c.text);
        EXPECT_EQ(Bar(&dlg), c.bar);
    }
    dlg.SetTitle("ファイルの保存中");
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("ファイルの保存中"));
}

// The job starts once, inside the shown application-modal dialog; repaints and further show
// events while it runs start nothing, and its TRUE ends the dialog with IDOK.
TEST_F(ProgressDlgTest, TheJobRunsOnceInsideTheShownDialogAndItsTrueGivesOk)
{
    std::vector<bool> shownModal;
    const ProgressJob job = Job(4, [&](int chunk, CProgressDlg* dlg) {
        shownModal.push_back(dlg->isVisible() && dlg->windowModality() == Qt::ApplicationModal);
        EXPECT_TRUE(dlg->m_bStarted);
        if (m_nStarts == 1 && chunk == 2) {  // once, so that a restarted job cannot recurse
            dlg->repaint();
            QPaintEvent paint(dlg->rect());
            QApplication::sendEvent(dlg, &paint);
            QShowEvent show;
            QApplication::sendEvent(dlg, &show);
        }
    });
    EXPECT_TRUE(RunWithProgress(job));
    EXPECT_EQ(m_nStarts, 1);
    EXPECT_EQ(shownModal, std::vector<bool>(4, true));
    EXPECT_EQ(m_texts.back(), "処理中 100 % 終了しました。");
    EXPECT_EQ(m_texts.front(), "処理中 25 % 終了しました。");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Every way of closing the dialog while the job runs only sets the cancel flag: the dialog stays
// up until the job has seen the flag at its next step, and the job's FALSE ends it with
// IDCANCEL, although most of the work is done.
TEST_F(ProgressDlgTest, ClosingDuringTheJobCancelsItAtItsNextStep)
{
    const std::vector<std::function<void(CProgressDlg*)>> closes = {
        [](CProgressDlg* dlg) {
            QTest::mouseClick(dlg->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
        },
        [](CProgressDlg* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); },
        [](CProgressDlg* dlg) { dlg->close(); },
        [](CProgressDlg* dlg) { QTest::keyClick(dlg, Qt::Key_Return); },  // Enter presses the close button
    };
    for (size_t n = 0; n < closes.size(); ++n) {
        SCOPED_TRACE(n);
        m_nStarts = 0;
        m_finished.clear();
        m_bUpWhenStopped = false;
        const ProgressJob job = Job(10, [&](int chunk, CProgressDlg*) {
            if (chunk == 7) {
                // The user's close arrives while the job writes chunk 7.
                QTimer::singleShot(0, [&closes, n] {
                    if (CProgressDlg* d = Modal())
                        closes[n](d);
                });
            }
        });
        EXPECT_FALSE(RunWithProgress(job));
        EXPECT_EQ(m_nStarts, 1);
        // The close is handled in the step after chunk 7, which then stops the job.
        EXPECT_EQ(m_finished, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
        EXPECT_TRUE(m_bUpWhenStopped);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// A job that fails on its own (a full disk, a read error) ends the dialog with IDCANCEL too.
TEST_F(ProgressDlgTest, AFailingJobEndsTheDialogWithCancel)
{
    CProgressDlg dlg;
    dlg.m_job = [](IProgressSink& sink) -> BOOL {
        ProgressAfterChunk(sink, 1, 3);
        return FALSE;
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(dlg.m_bCancel);
    EXPECT_EQ(Text(&dlg).toStdString(), "処理中 33 % 終了しました。");
}

// Without a job the dialog only waits to be closed; closed before its job could start, it runs
// nothing. Both end with IDCANCEL.
TEST_F(ProgressDlgTest, WithoutAStartedJobTheCloseButtonEndsTheDialogWithCancel)
{
    for (const bool withJob : {false, true}) {
        SCOPED_TRACE(withJob);
        m_nStarts = 0;
        CProgressDlg dlg;
        if (withJob)
            dlg.m_job = Job(3);
        bool closed = false;
        // Queued before the dialog is shown, so it runs ahead of the job's queued start.
        QTimer::singleShot(0, [&closed] {
            if (CProgressDlg* d = Modal()) {
                QTest::mouseClick(d->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
                closed = true;
            }
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(dlg.m_bCancel);
        EXPECT_EQ(m_nStarts, 0);
        QApplication::processEvents();  // the job's queued start, now too late, starts nothing
        EXPECT_EQ(m_nStarts, 0);
    }
}

// Once the controller has started, a job runs under a progress dialog; a runner installed before
// (a test's) is kept.
TEST(ProgressDlgWiring, TheStartedControllerRunsJobsUnderTheDialog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::ScopedSeam profile(platform::SetProfileFile, dir.filePath("Marvolet.ini").toStdString());
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedSeam boxesSeam(platform::SetMessageBoxes, &boxes);
    // No runner at the start; the one the controller installs goes when the test ends.
    platform::ScopedSeam runners(SetProgressRunner, nullptr);
    auto underDialog = [](IProgressSink& sink) -> BOOL {
        return qobject_cast<CProgressDlg*>(QApplication::activeModalWidget()) == &sink ? TRUE : FALSE;
    };
    {
        ScriptedProgressRunner scripted;
        platform::ScopedSeam runner(SetProgressRunner, &scripted);
        CQuorvelView view;
        ASSERT_TRUE(view.m_obj.IsStarted());
        EXPECT_FALSE(RunWithProgress(underDialog));
        EXPECT_EQ(scripted.Jobs(), 1);
    }
    {
        CQuorvelView view;
        ASSERT_TRUE(view.m_obj.IsStarted());
        EXPECT_TRUE(RunWithProgress(underDialog));
    }
}
