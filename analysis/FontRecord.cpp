#include "analysis/FontRecord.h"

#include "platform/DC.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

const char kDefaultFace[] = "ＭＳ Ｐゴシック";

BYTE ReadByte(const char* section, const char* key, int def)
{
    return BYTE(GetProfileInt(section, key, def) & 0xFF);
}

}  // namespace

void LoadFontRecord(FontRecord& font, const char* section, int index)
{
    const bool header = index == 1;
    LOGFONTW& lf = font.lf;
    lf.lfHeight = GetProfileInt(section, "Height", header ? -40 : -13);
    lf.lfWidth = GetProfileInt(section, "Width", 0);
    lf.lfEscapement = GetProfileInt(section, "Escapement", 0);
    lf.lfOrientation = GetProfileInt(section, "Orientation", 0);
    lf.lfWeight = GetProfileInt(section, "Weight", 400);
    lf.lfItalic = ReadByte(section, "Italic", 0);
    lf.lfUnderline = ReadByte(section, "Underline", 0);
    lf.lfStrikeOut = ReadByte(section, "StrikeOut", 0);
    lf.lfCharSet = ReadByte(section, "CharSet", 128);
    lf.lfOutPrecision = ReadByte(section, "OutPrecision", 3);
    lf.lfClipPrecision = ReadByte(section, "ClipPrecision", 2);
    lf.lfQuality = ReadByte(section, "Quality", 1);
    lf.lfPitchAndFamily = ReadByte(section, "PitchAndFamily", 17);
    // A longer stored name is cut to the 31 characters the record holds.
    SetFaceName(lf, GetProfileString(section, "FaceName", kDefaultFace));
    font.color = COLORREF(std::clamp(GetProfileInt(section, "FontColor2", header ? 0x00FFFF : 0xFFFFFF), 0, 0xFFFFFF));
}

void SaveFontRecord(const FontRecord& font, const char* section)
{
    const LOGFONTW& lf = font.lf;
    WriteProfileInt(section, "Height", lf.lfHeight);
    WriteProfileInt(section, "Width", lf.lfWidth);
    WriteProfileInt(section, "Escapement", lf.lfEscapement);
    WriteProfileInt(section, "Orientation", lf.lfOrientation);
    WriteProfileInt(section, "Weight", lf.lfWeight);
    WriteProfileInt(section, "Italic", lf.lfItalic);
    WriteProfileInt(section, "Underline", lf.lfUnderline);
    WriteProfileInt(section, "StrikeOut", lf.lfStrikeOut);
    WriteProfileInt(section, "CharSet", lf.lfCharSet);
    WriteProfileInt(section, "OutPrecision", lf.lfOutPrecision);
    WriteProfileInt(section, "ClipPrecision", lf.lfClipPrecision);
    WriteProfileInt(section, "Quality", lf.lfQuality);
    WriteProfileInt(section, "PitchAndFamily", lf.lfPitchAndFamily);
    WriteProfileString(section, "FaceName", GetFaceName(lf));
    WriteProfileInt(section, "FontColor2", int(font.color));
}

void ScaleFontForDC(LOGFONTW* out, const CDC* dc, const LOGFONTW* in)
{
    *out = *in;
    // In 64 bits, and kept within int, so that a height read from a damaged profile cannot
    // overflow.
    const long long h = std::llabs(static_cast<long long>(in->lfHeight));
    long long scaled;
    if (!dc || !dc->HasAttribDC()) {
        scaled = 2 * h;
    } else {
        const int dpi = dc->GetDeviceCaps(LOGPIXELSY);
        scaled = dpi == 0 ? h : h * dpi / -96;
    }
    out->lfHeight = int(std::clamp<long long>(scaled, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}
