// Qt's own texts in the program's language: once the translation is installed, the standard
// dialogs' labels and buttons are Japanese (Qt's translation of them), not English.
#include "platform/QtTranslation.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A text with its key letter ("(&N)", "&") and the names that stay as they are ("HTML") taken out.
QString Plain(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove('&');
    text.remove(QStringLiteral("HTML"));
    return text.trimmed();
}

bool English(const QString& text)
{
    return Plain(text).contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}"))) && Plain(text) != "OK";
}

}  // namespace

TEST(QtTranslation, TheStandardDialogsLabelsAndButtonsAreJapanese)
{
    ASSERT_TRUE(platform::InstallQtTranslation());
    EXPECT_TRUE(platform::InstallQtTranslation());  // once is enough

    // Qt's file dialog keeps its state in the user's QtProject.conf when it goes: here in a folder
    // of the test's own, which outlives the dialog.
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    struct RestoreConfigHome {
        QByteArray was = qgetenv("XDG_CONFIG_HOME");
        bool set = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        ~RestoreConfigHome()
        {
            if (set)
                qputenv("XDG_CONFIG_HOME", was);
            else
                qunsetenv("XDG_CONFIG_HOME");
        }
    } restoreConfigHome;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setNameFilter(QStringLiteral("WAVE (*.wav)"));
    files.show();
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        auto* label = files.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_FALSE(English(label->text())) << name << ": " << label->text().toStdString();
    }
    EXPECT_EQ(files.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(), QString::fromUtf8("ファイル名(&N):"));

    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    colours.show();
    EXPECT_FALSE(English(colours.windowTitle())) << colours.windowTitle().toStdString();

    QFontDialog fonts;
    fonts.setOption(QFontDialog::DontUseNativeDialog);
    fonts.show();
    EXPECT_FALSE(English(fonts.windowTitle())) << fonts.windowTitle().toStdString();

    for (QDialog* dialog : std::initializer_list<QDialog*>{&files, &colours, &fonts}) {
        int seen = 0;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            ++seen;
            EXPECT_FALSE(English(button->text()))
                << dialog->metaObject()->className() << ": " << button->text().toStdString();
        }
        EXPECT_GE(seen, 2) << dialog->metaObject()->className();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty() && !label->text().contains('<')) {
                EXPECT_FALSE(English(label->text()))
                    << dialog->metaObject()->className() << ": " << label->text().toStdString();
            }
        dialog->hide();
    }

    // The standard buttons of a box, and Qt's own text of one.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Marvolet"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    for (QAbstractButton* button : box.buttons())
        EXPECT_FALSE(English(button->text())) << button->text().toStdString();
}
