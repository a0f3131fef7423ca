// Fonts described by a LOGFONT-like record, and their mapping to the installed Qt fonts.
#pragma once

#include "common/WinTypes.h"

#include <QFont>
#include <memory>
#include <string>

// Character sets and weights of the font record (only recorded; the mapping ignores the set).
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;

// The font record: heights and widths in device units, a face name of at most 31 UTF-16 units
// and a terminating zero.
struct LOGFONTW {
    int lfHeight = 0;  // < 0: character height; > 0: cell height; 0: default size
    int lfWidth = 0;   // average character width; 0: the face's own proportions
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = DEFAULT_CHARSET;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char16_t lfFaceName[LF_FACESIZE] = {};
};

// Sets the face name from UTF-8, cut to 31 UTF-16 units (never inside a surrogate pair).
void SetFaceName(LOGFONTW& lf, const std::string& utf8);
// The face name as UTF-8.
std::string GetFaceName(const LOGFONTW& lf);

namespace platform {

// An installed family that renders Japanese text, for faces that are not installed: the
// proportional Gothic family for proportional faces, the fixed-pitch one for fixed-pitch
// faces ("ＭＳ ゴシック"), a Mincho family for Mincho faces; empty when none is installed.
QString JapaneseFamilyFor(const QString& face);

// The QFont for a record. A face that is installed is used as it is; a face that is not (for
// example "ＭＳ Ｐゴシック") is drawn with an installed Japanese-capable family, and every font
// falls back to that family for Japanese glyphs. Escapement, orientation and character set are
// ignored. A positive height (a cell height) is matched by the largest pixel size whose ascent
// plus descent does not exceed it.
QFont MakeQFont(const LOGFONTW& lf);

// The forms a device context needs of a record's font: the font, the same font drawn without
// antialiasing (as raster targets draw it) and the keys of both as UTF-8. Made once per record
// and thread and shared by every CFont made from it, so that selecting a font neither builds its
// keys again nor makes Qt look its engine up again for a fresh copy of the raster form.
struct FontForms {
    QFont font;
    QFont raster;
    std::string key;
    std::string rasterKey;
};
std::shared_ptr<const FontForms> MakeFontForms(const LOGFONTW& lf);

}  // namespace platform
