/*
 * Tests the two file choosers, SelectFile and PromptFileName, against scripted dialogs and
 * scripted message boxes that the fixture installs through seams. Each test queues the dialog's
 * next answer (a path, or a cancel) and, where needed, the box's next answer, then calls a
 * chooser. It then checks the returned BOOL, the path string, the FileDialogRequest the dialog
 * recorded and the log of boxes shown. The requests and the box log build up over the whole test,
 * so later checks index them by call order.
 */
#include "ui/FileChoosers.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/core/ScopedSeam.h"
#include "res/Strings.h"

#include <QTemporaryDir>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Members are initialised in declaration order: dir must come first because folder, existing and
// suggested are built from its path, and the scripted objects must exist before their seams take
// their addresses.
class Choosers : public ::testing::Test {
protected:
    void SetUp() override
    {
        res::RegisterStrings();
        // Creates level.csv so that choosing it counts as choosing an existing file. The temporary
        // stream closes at the end of the statement, so the file is on disk before any test runs.
        std::ofstream(existing) << "x";
    }
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    std::string existing = folder + "/level.csv";
    std::string suggested = folder + "/test.csv";
    platform::ScriptedDialogs dialogs;
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedSeam dialogsSeam{platform::SetDialogs, &dialogs};
    platform::ScopedSeam boxesSeam{platform::SetMessageBoxes, &boxes};
};

TEST_F(Choosers, OverwriteQuestionForAnExistingFileToWrite)
{
    std::string path = suggested;
    dialogs.AnswerFile(existing);
    boxes.Answer(IDNO);
    // With a third argument of 0, choosing an existing file raises the question; No makes the call
    // return FALSE.
    EXPECT_FALSE(SelectFile(path, 0, 0));
    EXPECT_EQ(path, suggested);  // No keeps the caller's string
    ASSERT_EQ(boxes.Log().size(), 1u);
    EXPECT_EQ(boxes.Log()[0].text, "ファイルはすでに存在しています。\n上書きしますか？");
    EXPECT_EQ(boxes.Log()[0].buttons, MB_YESNO);
    EXPECT_EQ(boxes.Log()[0].icon, MB_ICONEXCLAMATION);

    dialogs.AnswerFile(existing);
    boxes.Answer(IDYES);
    EXPECT_TRUE(SelectFile(path, 0, 0));
    EXPECT_EQ(path, existing);
    EXPECT_EQ(boxes.Log().size(), 2u);  // once per choice

    // The first request is the open form. The suggested path is split into folder and "test.csv",
    // and overwritePrompt is off because the chooser asks its own question.
    const platform::FileDialogRequest& r = dialogs.fileRequests[0];
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.title, "ﾌｧｲﾙの選択");
    EXPECT_EQ(r.folder, folder);
    EXPECT_EQ(r.fileName, "test.csv");
    EXPECT_EQ(r.defaultExtension, "csv");
    EXPECT_FALSE(r.overwritePrompt);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].first, "CSV file (*.csv)");
}

TEST_F(Choosers, MustExistNeverAsksAndNewOrCancelledChoicesAreQuiet)
{
    std::string path = suggested;
    dialogs.AnswerFile(existing);
    // A third argument of 1 shows no box even for an existing file and marks the request
    // fileMustExist.
    EXPECT_TRUE(SelectFile(path, 0, 1));
    EXPECT_EQ(path, existing);
    EXPECT_TRUE(dialogs.fileRequests[0].fileMustExist);

    dialogs.AnswerFile(folder + "/new");  // a new name typed without extension
    // A second argument of 1 selects the "*.wav" filter, whose extension is appended to a name
    // typed without one.
    EXPECT_TRUE(SelectFile(path, 1, 0));
    EXPECT_EQ(path, folder + "/new.wav");
    EXPECT_EQ(dialogs.fileRequests[1].filters[0].second, "*.wav");

    dialogs.CancelFile();
    EXPECT_FALSE(SelectFile(path, 1, 0));
    EXPECT_EQ(path, folder + "/new.wav");
    EXPECT_TRUE(boxes.Log().empty());

    // A path ending in '/' opens in that folder with an empty name; no answer is queued, so the
    // call returns FALSE.
    path = folder + "/";  // opens in that folder with an empty name
    EXPECT_FALSE(SelectFile(path, 0, 0));
    EXPECT_EQ(dialogs.fileRequests.back().folder, folder);
    EXPECT_EQ(dialogs.fileRequests.back().fileName, "");
}

TEST_F(Choosers, PromptFileNameUsesTheSaveFormAndAppendsTheExtension)
{
    std::string path = folder + "/test.wav";
    dialogs.AnswerFile(folder + "/take2");
    // With FALSE, PromptFileName uses the save form with the system's overwrite prompt, and it
    // passes the whole path as fileName instead of splitting it as SelectFile does.
    EXPECT_TRUE(PromptFileName(path, "WAVﾌｧｲﾙ(*.wav)", "*.wav", FALSE));
    EXPECT_EQ(path, folder + "/take2.wav");
    const platform::FileDialogRequest& r = dialogs.fileRequests[0];
    EXPECT_FALSE(r.open);
    EXPECT_TRUE(r.overwritePrompt);  // the system's own question
    EXPECT_FALSE(r.fileMustExist);
    EXPECT_EQ(r.title, "名前を付けて保存");
    EXPECT_EQ(r.fileName, folder + "/test.wav");
    EXPECT_EQ(r.folder, folder);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[1].first, "すべてのファイル (*.*)");
    EXPECT_TRUE(boxes.Log().empty());

    dialogs.CancelFile();
    // With TRUE it uses the open form, titled 開く and marked fileMustExist; a cancel leaves path
    // unchanged.
    EXPECT_FALSE(PromptFileName(path, "WAVﾌｧｲﾙ(*.wav)", "*.wav", TRUE));
    EXPECT_EQ(path, folder + "/take2.wav");
    EXPECT_EQ(dialogs.fileRequests[1].title, "開く");
    EXPECT_TRUE(dialogs.fileRequests[1].fileMustExist);
}

}  // namespace

namespace {

// A file that exists without an extension is taken as it is: the open forms never add one.
TEST_F(Choosers, AnExistingFileWithoutAnExtensionIsOpenedUnderItsOwnName)
{
    const std::string bare = folder + "/take";
    std::ofstream(bare) << "x";
    const struct Case {
        const char* name;
        std::function<BOOL(std::string&)> choose;
    } cases[] = {
        {"wave chooser, must exist", [](std::string& p) { return SelectFile(p, 1, 1); }},
        {"list chooser, must exist", [](std::string& p) { return SelectFile(p, 0, 1); }},
        {"open form", [](std::string& p) { return PromptFileName(p, "WAVﾌｧｲﾙ(*.wav)", "*.wav", TRUE); }},
    };
    // Each case starts from suggested and is answered with the extensionless file, so any form
    // that appended ".wav" or asked a question would fail here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = suggested;
        dialogs.AnswerFile(bare);
        EXPECT_TRUE(c.choose(path));
        EXPECT_EQ(path, bare);
    }
    EXPECT_TRUE(boxes.Log().empty());
}

}  // namespace
