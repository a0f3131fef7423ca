// The colour and font page of the settings sheet ("色"): the seven display colours, the colours
// of the eight overlay slots and the channel-header font with its text colour. Each colour is a
// swatch button; pressing it opens the colour dialog with the sixteen custom colours of the
// profile section "USER_COLOR" (read before each dialog, written only after its OK). The page
// edits its own copies: the record gets them only through SaveSettings.
#pragma once

#include "analysis/FontRecord.h"
#include "app/dialogs/SettingsPage.h"
#include "common/WinTypes.h"

#include <QAbstractButton>
#include <QWidget>
#include <array>
#include <vector>

class QPushButton;

// An owner-drawn colour swatch: the colour's fill, a raised 2-pixel frame inside the rectangle
// (white left and top, grey right and bottom) and, with the keyboard focus, a 1-pixel black
// rectangle on the outer edge. It shows the colour it points at, read at every paint.
class CColorButton : public QAbstractButton {
    Q_OBJECT
public:
    CColorButton(const COLORREF* pColor, QWidget* pParent = nullptr);
    QSize sizeHint() const override { return {48, 20}; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    const COLORREF* m_pColor;
};

class CColorSetPage : public CSettingsPage, public ColorSettings {
    Q_OBJECT
public:
    static constexpr int kDisplayColors = 7;
    static constexpr int kOverlayColors = 8;
    static constexpr int kCustomColors = 16;
    using DisplayColors = std::array<COLORREF, kDisplayColors>;  // AppColor .. PeakColor
    using OverlayColors = std::array<COLORREF, kOverlayColors>;  // overlay slots 1 to 8
    using CustomColors = std::array<COLORREF, kCustomColors>;

    explicit CColorSetPage(QWidget* pParent = nullptr);
    ~CColorSetPage() override;

    // The seven colours, the header font with its text colour and the eight overlay colours.
    void LoadSettings(const SettingData& data) override;
    void SaveSettings(SettingData& data) override;
    // The same fields as arrays: the display colours in the order AppColor, FrameColor,
    // BaseColor, SpecColor, SpecColor2, SpecColor3, PeakColor; the channel-header font
    // "DspFont"; the overlay colours.
    void LoadSettings(const DisplayColors& colors, const FontRecord& dspFont, const OverlayColors& overlays);
    void SaveSettings(DisplayColors& colors, FontRecord& dspFont, OverlayColors& overlays) const;

    // "USER_COLOR" "custom00".."custom15", white by default.
    static void LoadCustomColors(CustomColors& custom);
    static void SaveCustomColors(const CustomColors& custom);

    // The colour dialog for one member, offered the stored custom colours. OK stores both the
    // colour and the custom colours and repaints the button; Cancel changes nothing.
    void SelectColor(COLORREF& crMember, CColorButton* pButton);
    // The font dialog on the page's copy of the header font and its text colour.
    void SelectFont();

    // The colour button of a control id (1146..1152, 1226..1233), nullptr for another id.
    CColorButton* ColorButton(int nId) const;

    FontRecord m_font;                 // the channel-header font and its text colour
    OverlayColors m_crOverlay{};       // overlay slots 1 to 8

private:
    // The display colour members in the record's order.
    std::array<COLORREF*, kDisplayColors> DisplayMembers();

    struct Swatch {
        int id;
        COLORREF* member;
        CColorButton* button;
    };
    std::vector<Swatch> m_swatches;
    QPushButton* m_buttonFont = nullptr;  // 1276
};
