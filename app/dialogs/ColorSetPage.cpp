/*
 * Builds the colour and font page of the settings sheet: a grid of swatch buttons, each pointing
 * at one colour member, plus a font button. The swatches read their colour through that pointer at
 * every paint, so SelectColor and the LoadSettings overloads only change the member and repaint.
 * The two LoadSettings/SaveSettings pairs copy between the page's members and either the whole
 * settings record or separate arrays, with the display colours in DisplayMembers' order. The
 * colour dialog's custom colours live in the profile, not in the page.
 */
#include "app/dialogs/ColorSetPage.h"

#include "platform/DC.h"
#include "platform/Dialogs.h"
#include "platform/Profile.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kUserColor = "USER_COLOR";
// White, which is the value a missing custom-colour key reads as.
constexpr COLORREF kCustomDefault = 0xFFFFFF;
constexpr COLORREF kFrameLight = 0xFFFFFF;
constexpr COLORREF kFrameDark = 0x808080;
constexpr int kFrameWidth = 2;

// An index of 5 gives "custom05"; the 16-byte buffer holds any two-digit index.
void CustomKey(int i, char (&key)[16])
{
    std::snprintf(key, sizeof key, "custom%02d", i);
}

}  // namespace

// ---- swatch button -----------------------------------------------------------------------------

CColorButton::CColorButton(const COLORREF* pColor, QWidget* pParent)
    : QAbstractButton(pParent), m_pColor(pColor)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(24, 16);
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // The fill covers the whole rectangle, and the frame is drawn inside it.
    p.fillRect(r, platform::ColorRefToQColor(*m_pColor));
    const int w = r.width(), h = r.height();
    const QColor light = platform::ColorRefToQColor(kFrameLight);
    const QColor dark = platform::ColorRefToQColor(kFrameDark);
    // Light left and top first, then dark right and bottom over the two far corners.
    p.fillRect(QRect(0, 0, kFrameWidth, h), light);
    p.fillRect(QRect(0, 0, w, kFrameWidth), light);
    // Drawn after the light strips, the dark strips cover the top-right and bottom-left corners.
    p.fillRect(QRect(w - kFrameWidth, 0, kFrameWidth, h), dark);
    p.fillRect(QRect(0, h - kFrameWidth, w, kFrameWidth), dark);
    if (hasFocus()) {
        // A width of 0 is a cosmetic 1-pixel pen, whatever the painter's scale.
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(0, 0, w - 1, h - 1));  // a stroked rectangle covers its size + 1
    }
}

// ---- page ----------------------------------------------------------------------------------

CColorSetPage::CColorSetPage(QWidget* pParent) : CSettingsPage(152, "色")
{
    if (pParent)
        setParent(pParent);
    setWindowTitle(QString::fromUtf8("色"));

    // Row order matters: the first kDisplayColors rows must be the display colours in
    // DisplayMembers' order, since the column split counts rows, not ids.
    const struct {
        int id;
        COLORREF* member;
        const char* label;
    } rows[] = {
        {1146, &AppColor, "ｳｨﾝﾄﾞｳ"},
        {1147, &FrameColor, "枠、目盛"},
        {1148, &BaseColor, "ｸﾞﾗﾌの下地"},
        {1149, &SpecColor, "ｽﾍﾟｸﾄﾙ"},
        {1150, &SpecColor2, "ｽﾍﾟｸﾄﾙ2"},
        {1152, &SpecColor3, "平均化ｽﾍﾟｸﾄﾙ"},
        {1151, &PeakColor, "ﾋﾟｰｸｶｰｿﾙ"},
        {1226, &m_crOverlay[0], "重ねがきｽﾍﾟｸﾄﾙ1"},
        {1227, &m_crOverlay[1], "重ねがきｽﾍﾟｸﾄﾙ2"},
        {1228, &m_crOverlay[2], "重ねがきｽﾍﾟｸﾄﾙ3"},
        {1229, &m_crOverlay[3], "重ねがきｽﾍﾟｸﾄﾙ4"},
        {1230, &m_crOverlay[4], "重ねがきｽﾍﾟｸﾄﾙ5"},
        {1231, &m_crOverlay[5], "重ねがきｽﾍﾟｸﾄﾙ6"},
        {1232, &m_crOverlay[6], "重ねがきｽﾍﾟｸﾄﾙ7"},
        {1233, &m_crOverlay[7], "重ねがきｽﾍﾟｸﾄﾙ8"},
    };
    QGridLayout* grid = AddGrid();
    int n = 0;
    for (const auto& row : rows) {
        auto* button = new CColorButton(row.member, this);
        button->setObjectName(QStringLiteral("color%1").arg(row.id));
        // The display colours in the left column, the overlay colours in the right one.
        const int col = n < kDisplayColors ? 0 : 2;
        const int line = n < kDisplayColors ? n : n - kDisplayColors;
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), line, col);
        grid->addWidget(button, line, col + 1);
        m_swatches.push_back({row.id, row.member, button});
        // Capturing the member pointer ties each button to its own colour, so the slot needs no
        // lookup in m_swatches.
        connect(button, &QAbstractButton::clicked, this,
                [this, member = row.member, button] { SelectColor(*member, button); });
        ++n;
    }
    m_buttonFont = new QPushButton(QString::fromUtf8("ﾌｫﾝﾄ..."), this);
    m_buttonFont->setObjectName("fontButton");
    m_buttonFont->setAutoDefault(false);
    // Placed at row kDisplayColors, just under the seventh display colour, spanning the label and
    // swatch columns.
    grid->addWidget(m_buttonFont, kDisplayColors, 0, 1, 2);
    connect(m_buttonFont, &QPushButton::clicked, this, [this] { SelectFont(); });
}

CColorSetPage::~CColorSetPage() = default;

std::array<COLORREF*, CColorSetPage::kDisplayColors> CColorSetPage::DisplayMembers()
{
    return {&AppColor, &FrameColor, &BaseColor, &SpecColor, &SpecColor2, &SpecColor3, &PeakColor};
}

void CColorSetPage::LoadSettings(const SettingData& d)
{
    // Copies only the ColorSettings part of the record onto the page's ColorSettings base.
    GroupOf<ColorSettings>(*this) = d;
    m_font = d.DspFont;
    // to_array turns the record's C array into the std::array member.
    m_crOverlay = std::to_array(d.OverlayColor);
    update();
}

void CColorSetPage::SaveSettings(SettingData& d)
{
    // The reverse copy: only the ColorSettings part of the record is written from the page.
    GroupOf<ColorSettings>(d) = *this;
    d.DspFont = m_font;
    for (int i = 0; i < kOverlayColors; ++i)
        d.OverlayColor[i] = m_crOverlay[std::size_t(i)];
}

void CColorSetPage::LoadSettings(const DisplayColors& colors, const FontRecord& dspFont, const OverlayColors& overlays)
{
    const auto members = DisplayMembers();
    for (int i = 0; i < kDisplayColors; ++i)
        *members[std::size_t(i)] = colors[std::size_t(i)];
    m_font = dspFont;
    m_crOverlay = overlays;
    update();
}

void CColorSetPage::SaveSettings(DisplayColors& colors, FontRecord& dspFont, OverlayColors& overlays) const
{
    // The const_cast only reaches DisplayMembers, which is not const; the members are only read
    // here.
    const auto members = const_cast<CColorSetPage*>(this)->DisplayMembers();
    for (int i = 0; i < kDisplayColors; ++i)
        colors[std::size_t(i)] = *members[std::size_t(i)];
    dspFont = m_font;
    overlays = m_crOverlay;
}

void CColorSetPage::LoadCustomColors(CustomColors& custom)
{
    for (int i = 0; i < kCustomColors; ++i) {
        char key[16];
        CustomKey(i, key);
        // A stored value outside the 24-bit range, such as a negative number, is clamped into
        // 0..0xFFFFFF before it reaches the dialog.
        custom[std::size_t(i)] = COLORREF(std::clamp(GetProfileInt(kUserColor, key, int(kCustomDefault)), 0, 0xFFFFFF));
    }
}

void CColorSetPage::SaveCustomColors(const CustomColors& custom)
{
    for (int i = 0; i < kCustomColors; ++i) {
        char key[16];
        CustomKey(i, key);
        WriteProfileInt(kUserColor, key, int(custom[std::size_t(i)]));
    }
}

void CColorSetPage::SelectColor(COLORREF& crMember, CColorButton* pButton)
{
    CustomColors custom;
    // Read before every dialog, so custom colours saved from another swatch are offered here too.
    LoadCustomColors(custom);
    COLORREF color = crMember;
    // Cancel returns here and also discards custom colours edited in the dialog.
    if (!platform::Dialogs().ChooseColor(color, custom))
        return;
    SaveCustomColors(custom);
    crMember = color;
    // With a null button only the member changes.
    if (pButton)
        pButton->update();
}

void CColorSetPage::SelectFont()
{
    // Works on copies, so a cancelled dialog leaves m_font as it was.
    LOGFONTW lf = m_font.lf;
    COLORREF color = m_font.color;
    if (!platform::Dialogs().ChooseFont(lf, color))
        return;
    m_font.lf = lf;
    m_font.color = color;
}

CColorButton* CColorSetPage::ColorButton(int nId) const
{
    // A linear search over the swatches in row order; an id not among the rows gives nullptr.
    for (const Swatch& s : m_swatches)
        if (s.id == nId)
            return s.button;
    return nullptr;
}
