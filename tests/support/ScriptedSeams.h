// The seams every window test installs: a temporary folder holding the profile, and message
// boxes and file choosers answered by script. Fixtures derive from it; the windows they make
// (members declared after these) are gone before the seams are put back.
#pragma once

#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/core/ScopedSeam.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

class ScriptedSeamsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // A file in the temporary folder.
    std::string Path(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }

    QTemporaryDir m_dir;
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScriptedDialogs m_dialogs;
    platform::ScopedSeam m_profileSeam{platform::SetProfileFile, Path("Marvolet.ini")};
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    platform::ScopedSeam m_dialogsSeam{platform::SetDialogs, &m_dialogs};
};

}  // namespace testsupport
