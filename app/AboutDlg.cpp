/*
 * Builds the About dialog and the link buttons it uses. CLinkButton paints its own caption as an
 * underlined link. CAboutDlg puts the icon beside a column holding the name, the build-width label
 * and a grid of two labelled link buttons, with an OK row below. A click on a link passes that
 * button's caption to platform::OpenUrl; the mail link adds a prefix first.
 */
#include "app/AboutDlg.h"

#include "app/HelpKeyFilter.h"
#include "platform/Launcher.h"
#include "res/MainMenu.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

CLinkButton::CLinkButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    f.setUnderline(true);
    setFont(f);
}

// The hint is the caption's single-line extent plus 4 pixels in each direction, leaving a margin
// around the painted text.
QSize CLinkButton::sizeHint() const { return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(4, 4); }

void CLinkButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The whole rect is filled with the palette's button colour before the text goes on, because
    // this paint handler draws everything itself.
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(font());
    // Red while the button is held down (isDown), blue otherwise.
    p.setPen(isDown() ? QColor(255, 0, 0) : QColor(0, 0, 255));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報"));
    // Tags the dialog with kTemplateId under the property name that CHelpKeyFilter defines.
    setProperty(CHelpKeyFilter::kTemplateIdProperty, kTemplateId);
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QString::fromStdString(res::ProgramIcon())).pixmap(32, 32));
    auto* name = new QLabel(QString::fromUtf8("音声解析ソフト  Marvolet Ver.4.7"), this);
    m_buildWidth = new QLabel(this);
    // The object names are the numeric ids noted beside the members in the header, so these
    // widgets can be found by name.
    m_buildWidth->setObjectName(QStringLiteral("1285"));
    m_buildWidth->setText(QString::fromUtf8("64bit版"));
    m_webButton = new CLinkButton(QString::fromLatin1(kWebPage), this);
    m_webButton->setObjectName(QStringLiteral("1175"));
    m_mailButton = new CLinkButton(QString::fromLatin1(kMailAddress), this);
    m_mailButton->setObjectName(QStringLiteral("1176"));
    connect(m_webButton, &QAbstractButton::clicked, this, &CAboutDlg::OnWebPage);
    connect(m_mailButton, &QAbstractButton::clicked, this, &CAboutDlg::OnMailTo);

    auto* links = new QGridLayout;
    links->addWidget(new QLabel(QStringLiteral("URL"), this), 0, 0);
    links->addWidget(m_webButton, 0, 1);
    links->addWidget(new QLabel(QStringLiteral("E-mail"), this), 1, 0);
    links->addWidget(m_mailButton, 1, 1);
    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(m_buildWidth);
    text->addLayout(links);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

// The URL opened is the button's own caption, so changing the caption changes the target.
void CAboutDlg::OnWebPage() { platform::OpenUrl(m_webButton->text().toStdString()); }

// The "mailto:" prefix turns the address caption into a mail URL.
void CAboutDlg::OnMailTo() { platform::OpenUrl("mailto:" + m_mailButton->text().toStdString()); }
