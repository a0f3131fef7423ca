// Drives the settings sheet from inside the Settings command: a zero-time timer finds the modal
// sheet and runs a script on it; a script that leaves the sheet open has it cancelled.
#pragma once

#include "app/QuorvelObj.h"
#include "app/dialogs/LumidorSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace settings_test {

using Script = std::function<void(CLumidorSheet&)>;

// Runs open, which shows the sheet modally, while script drives the sheet.
inline void RunSheet(const std::function<void()>& open, const Script& script)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CLumidorSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        ran = true;
        script(*sheet);
        if (sheet->isVisible())
            sheet->reject();
    });
    open();
    EXPECT_TRUE(ran);
}

inline void RunSettings(CQuorvelObj& obj, const Script& script)
{
    RunSheet([&] { obj.EditSettings(); }, script);
}

inline void Press(CLumidorSheet& s, const char* name)
{
    auto* b = s.findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}
inline void Ok(CLumidorSheet& s) { Press(s, "okButton"); }
inline void Cancel(CLumidorSheet& s) { Press(s, "cancelButton"); }

}  // namespace settings_test
