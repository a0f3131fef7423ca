/*
 * Tests the message-box layer against ScriptedMessageBoxes, a fake that answers from a queue of
 * scripted results and logs each box's text, caption, button set, icon and whether it was
 * deferred. Answers are used in the order they were queued, and once the queue is empty the box's
 * default button decides the result. Inside a DeviceHandlerScope a plain notice is put off to a
 * later event-loop turn, while a question is still shown at once. String ids resolve through a
 * table that TearDown clears after each test.
 */
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/core/ScopedSeam.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ClearStrings(); }
    platform::ScriptedMessageBoxes boxes;
    // Declared after boxes, so it is destroyed first and takes the fake out before the fake itself
    // goes away.
    platform::ScopedSeam boxesSeam{platform::SetMessageBoxes, &boxes};
};

TEST_F(MessageBoxTest, RecordsTextIconAndButtonsAndAnswersFromScript)
{
    boxes.Answer(IDNO);
    boxes.Answer(IDCANCEL);
    // The one flags value is logged as two fields: MB_YESNO | MB_ICONEXCLAMATION gives buttons
    // MB_YESNO and icon MB_ICONEXCLAMATION.
    EXPECT_EQ(AfxMessageBox("保存しますか？", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(AfxMessageBox("WAVE ﾌｧｲﾙ は保存されていません。", MB_YESNOCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
    // Script used up: the default button answers.
    EXPECT_EQ(AfxMessageBox("x", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    // No flags: an OK box with no icon, answered IDOK.
    EXPECT_EQ(AfxMessageBox("plain"), IDOK);
    ASSERT_EQ(boxes.Log().size(), 4u);
    EXPECT_EQ(boxes.Log()[0].text, "保存しますか？");
    EXPECT_EQ(boxes.Log()[0].buttons, MB_YESNO);
    EXPECT_EQ(boxes.Log()[0].icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.Log()[0].caption, "Marvolet");
    EXPECT_EQ(boxes.Log()[1].buttons, MB_YESNOCANCEL);
    EXPECT_EQ(boxes.Log()[3].icon, 0u);
    EXPECT_FALSE(boxes.Log()[3].deferred);
}

TEST_F(MessageBoxTest, DefaultButtonOfEachSet)
{
    // The MB_DEFBUTTONn bits pick a button from the set. MB_OK with MB_DEFBUTTON2 names a button
    // that the set lacks, and the result is still IDOK.
    struct Case {
        UINT type;
        int result;
    } cases[] = {{MB_OK, IDOK},
                 {MB_OKCANCEL, IDOK},
                 {MB_YESNO, IDYES},
                 {MB_YESNO | MB_DEFBUTTON2, IDNO},
                 {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                 {MB_OK | MB_DEFBUTTON2, IDOK}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::DefaultButtonResult(c.type), c.result) << c.type;
}

TEST_F(MessageBoxTest, PlainBoxInsideDeviceHandlerIsShownOnTheNextTurn)
{
    {
        platform::DeviceHandlerScope handler;
        // A plain notice returns IDOK at once without being logged; it shows up only after the
        // scope ends and the event loop turns.
        EXPECT_EQ(AfxMessageBox("Record Start Error"), IDOK);
        EXPECT_TRUE(boxes.Log().empty());
        // A question needs its answer: shown at once.
        boxes.Answer(IDNO);
        EXPECT_EQ(AfxMessageBox("保存しますか？", MB_YESNO), IDNO);
        ASSERT_EQ(boxes.Log().size(), 1u);
    }
    EXPECT_FALSE(platform::DeviceHandlerScope::Active());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.Log().size(), 2u);
    EXPECT_EQ(boxes.Log()[1].text, "Record Start Error");
    EXPECT_TRUE(boxes.Log()[1].deferred);
}

TEST_F(MessageBoxTest, StringIdsComeFromTheTable)
{
    // Id 7 appears twice, and the later entry replaces the earlier one.
    const platform::StringEntry entries[] = {{41514, "これ以上拡大できません。"}, {7, "old"}, {7, "new"}};
    platform::AddStrings(entries, 3);
    EXPECT_EQ(LoadString(7), "new");
    std::string s = "kept";
    // An unknown id returns false and leaves the output string as it was.
    EXPECT_FALSE(LoadString(99999, s));
    EXPECT_EQ(s, "kept");
    // A numeric argument is looked up in the table, and the text found there is what gets shown.
    EXPECT_EQ(AfxMessageBox(41514u), IDOK);
    ASSERT_EQ(boxes.Log().size(), 1u);
    EXPECT_EQ(boxes.Log()[0].text, "これ以上拡大できません。");
}

}  // namespace
