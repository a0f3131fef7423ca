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
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QSlider>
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

// A control a form row's caption leads to: one that takes the focus by Tab.
bool IsFormField(const QWidget* w)
{
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QSlider*>(w);
}

// The first such control of a form row's field (a widget or a layout of widgets).
QWidget* FirstField(QLayoutItem* item)
{
    if (!item)
        return nullptr;
    if (QWidget* w = item->widget())
        return IsFormField(w) ? w : nullptr;
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (QWidget* w = FirstField(l->itemAt(i)))
                return w;
    return nullptr;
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

// The filter panel and the wavelet filter dialog are forms: each caption of a row with a field
// leads to that field (mnemonic or not), their numeric fields are spin boxes with the arrows inside,
// the Tab key walks the panel in its rows' order, and nothing is cut at the default font, at
// either rate's band texts.
TEST_F(DialogLayoutTest, TheFilterDialogsAreFormsOfSpinBoxesThatFit)
{
    DWORD rate = 48000;
    m_filter.m_pSampleRate = &rate;
    m_filter.m_bEnable = 1;
    const std::vector<Window> windows = {
        {"wavelet filter", [] {
             auto dlg = std::make_unique<CWaveletFilterDlg>();
             const double gains[CWaveletFilterDlg::kBands] = {};
             dlg->SetValues(0, gains, 48000);
             dlg->OnInitDialog();
             return dlg;
         }},
        {"digital filter", [this] { return std::make_unique<CDegitalFilterDlg>(m_filter, nullptr); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window = w.make();
        window->show();
        QApplication::processEvents();
        int rows = 0;
        for (QFormLayout* form : window->findChildren<QFormLayout*>()) {
            for (int r = 0; r < form->rowCount(); ++r) {
                QLayoutItem* labelItem = form->itemAt(r, QFormLayout::LabelRole);
                auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
                QWidget* field = FirstField(form->itemAt(r, QFormLayout::FieldRole));
                if (!label || !field)
                    continue;
                ++rows;
                EXPECT_EQ(label->buddy(), field) << label->text().toStdString();
            }
        }
        EXPECT_GE(rows, 3);
        const QRect inside = window->rect();
        for (QWidget* c : window->findChildren<QWidget*>()) {
            if (!c->isVisible() || c->parentWidget() != window.get())
                continue;
            SCOPED_TRACE(c->objectName().toStdString());
            const QRect g = c->geometry();
            EXPECT_TRUE(inside.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
            if (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c) || qobject_cast<QAbstractSpinBox*>(c)) {
                EXPECT_GE(g.width(), c->sizeHint().width());
                EXPECT_GE(g.height(), c->minimumSizeHint().height());
            }
        }
    }

    m_filter.m_bEnable = 1;  // the panel above switched it off as it went
    CDegitalFilterDlg panel(m_filter, nullptr);
    panel.show();
    QApplication::processEvents();
    const QList<CStepEdit*> fields = panel.findChildren<CStepEdit*>();
    ASSERT_EQ(fields.size(), 3);
    for (CStepEdit* f : fields) {
        EXPECT_EQ(f->Edit()->parentWidget(), f);
        EXPECT_TRUE(f->findChildren<QToolButton*>().isEmpty());
        EXPECT_TRUE(f->rect().contains(f->Edit()->geometry()));
    }
    std::vector<std::string> chain;
    QWidget* w = panel.findChild<QWidget*>("enableCheck");
    ASSERT_NE(w, nullptr);
    for (QWidget* start = w; chain.size() < 20;) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy())
            chain.push_back(w->objectName().toStdString());
        w = w->nextInFocusChain();
        if (w == start)
            break;
    }
    const std::vector<std::string> expected = {
        "enableCheck", "freq1", "freq1Apply", "freq1Slider", "freq2", "freq2Apply", "freq2Slider",
        "level",       "levelApply", "levelSlider", "playCheck", "closeButton"};
    EXPECT_EQ(chain, expected);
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
