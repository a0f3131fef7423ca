// How the dialogs and the settings sheet are laid out, as a user sees them at the default font:
// every label with a mnemonic leads to its field, the sheet's nine tabs fit without scroll
// arrows, the fields are spin boxes with their arrows inside, and the FFT-size page's choices
// follow its heading without a gap.
#include "app/AboutDlg.h"
#include "app/dialogs/AsciiSaveDlg.h"
#include "app/dialogs/CorrectDlg.h"
#include "app/dialogs/DegitalFilterDlg.h"
#include "app/dialogs/LumidorSheet.h"
#include "app/dialogs/MeasTimePage.h"
#include "app/dialogs/SettingsPage.h"
#include "app/dialogs/WaveletFilterDlg.h"
#include "platform/MessageBox.h"
#include "platform/core/ScopedSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Whether a label's text marks a mnemonic: an & not doubled.
bool HasMnemonic(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

struct Window {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

class DialogLayoutTest : public ::testing::Test {
protected:
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedSeam m_boxesSeam{platform::SetMessageBoxes, &m_boxes};
    DigitalFilterSettings m_filter;
};

}  // namespace

TEST_F(DialogLayoutTest, EveryLabelWithAMnemonicHasItsFieldAsBuddy)
{
    const std::vector<Window> windows = {
        {"settings sheet", [] { return std::make_unique<CLumidorSheet>(41460, nullptr, 0); }},
        {"spectrum export", [] { return std::make_unique<CAsciiSaveDlg>(); }},
        {"calibration", [] { return std::make_unique<CCorrectDlg>(); }},
        {"wavelet filter", [] { return std::make_unique<CWaveletFilterDlg>(); }},
        {"digital filter", [this] { return std::make_unique<CDegitalFilterDlg>(m_filter, nullptr); }},
        {"about", [] { return std::make_unique<CAboutDlg>(); }},
    };
    int mnemonics = 0;
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window = w.make();
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!HasMnemonic(label->text()))
                continue;
            ++mnemonics;
            QWidget* buddy = label->buddy();
            ASSERT_NE(buddy, nullptr) << label->text().toStdString();
            EXPECT_EQ(buddy->window(), window.get()) << label->text().toStdString();
            EXPECT_TRUE(buddy->focusPolicy() & Qt::TabFocus) << label->text().toStdString();
        }
    }
    // The pages' own: hold and average times, window, zero padding, peak count, averages, the
    // waveform range and both wavelet lists; the export's four.
    EXPECT_GE(mnemonics, 13);
}

TEST_F(DialogLayoutTest, TheSheetsTabsFitAndItsFieldsAreSpinBoxes)
{
    CLumidorSheet sheet(41460, nullptr, 0);
    sheet.show();
    QApplication::processEvents();
    QTabBar* bar = sheet.Tabs()->tabBar();
    ASSERT_EQ(bar->count(), CLumidorSheet::kTabs);
    for (int i = 0; i < bar->count(); ++i) {
        SCOPED_TRACE(bar->tabText(i).toStdString());
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->width();
        EXPECT_EQ(bar->tabText(i), sheet.Page(i)->Caption());
    }
    // No scroll arrows on the tab row.
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(b->isVisible());

    int fields = 0;
    for (int i = 0; i < CLumidorSheet::kTabs; ++i) {
        for (CStepEdit* f : sheet.Page(i)->findChildren<CStepEdit*>()) {
            ++fields;
            SCOPED_TRACE(f->objectName().toStdString());
            // One widget: the text and its arrows inside the field's own frame.
            ASSERT_NE(f->Edit(), nullptr);
            EXPECT_EQ(f->Edit()->parentWidget(), f);
            EXPECT_EQ(f->Edit()->objectName(), f->objectName() + "Edit");
            EXPECT_TRUE(f->findChildren<QToolButton*>().isEmpty());
            if (i == sheet.Tabs()->currentIndex()) {
                EXPECT_TRUE(f->rect().contains(f->Edit()->geometry()));
                EXPECT_GT(f->Edit()->width(), f->width() / 2);
            }
        }
    }
    EXPECT_GE(fields, 25);
}

TEST_F(DialogLayoutTest, TheFftSizeChoicesFollowTheirHeading)
{
    CLumidorSheet sheet(41460, nullptr, CLumidorSheet::kMeasTime);
    sheet.show();
    QApplication::processEvents();
    CSettingsPage* page = sheet.Page(CLumidorSheet::kMeasTime);
    auto* group = page->findChild<QButtonGroup*>("bufferFlag");
    ASSERT_NE(group, nullptr);
    const QList<QAbstractButton*> radios = group->buttons();
    ASSERT_EQ(radios.size(), 9);
    const QList<QLabel*> labels = page->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    const QLabel* heading = labels.front();
    const int line = heading->fontMetrics().height();
    // Each choice right below the one before, the first right below the heading.
    int bottom = heading->geometry().bottom();
    for (QAbstractButton* r : radios) {
        EXPECT_GE(r->geometry().top(), bottom) << r->text().toStdString();
        EXPECT_LE(r->geometry().top() - bottom, line) << r->text().toStdString();
        bottom = r->geometry().bottom();
    }
}
