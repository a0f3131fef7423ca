#include "analysis/FontRecord.h"

#include "platform/DC.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

const char kDefaultFace[] = "ＭＳ Ｐゴシック";

// The record's integer keys in the order they are stored: the key, the default (the header
// font's where it differs) and the field. A byte field keeps the low byte of the stored value.
// An int field is kept within its range: a height or width of thousands of pixels from a damaged
// profile would leave no room for any pane and take seconds to lay out.
constexpr int kAnyInt = std::numeric_limits<int>::max();
constexpr int kMaxFontSize = 500;  // height and width, either sign
constexpr int kMaxWeight = 1000;   // FW_HEAVY is 900

struct FontKey {
    const char* key;
    int def;
    int headerDef;
    int LOGFONTW::*wide;   // an int field, or
    BYTE LOGFONTW::*byte;  // a BYTE field
    int low = -kAnyInt, high = kAnyInt;  // an int field's range
};

constexpr FontKey kFontKeys[] = {
    {"Height", -13, -40, &LOGFONTW::lfHeight, nullptr, -kMaxFontSize, kMaxFontSize},
    {"Width", 0, 0, &LOGFONTW::lfWidth, nullptr, -kMaxFontSize, kMaxFontSize},
    {"Escapement", 0, 0, &LOGFONTW::lfEscapement, nullptr},
    {"Orientation", 0, 0, &LOGFONTW::lfOrientation, nullptr},
    {"Weight", 400, 400, &LOGFONTW::lfWeight, nullptr, 0, kMaxWeight},
    {"Italic", 0, 0, nullptr, &LOGFONTW::lfItalic},
    {"Underline", 0, 0, nullptr, &LOGFONTW::lfUnderline},
    {"StrikeOut", 0, 0, nullptr, &LOGFONTW::lfStrikeOut},
    {"CharSet", 128, 128, nullptr, &LOGFONTW::lfCharSet},
    {"OutPrecision", 3, 3, nullptr, &LOGFONTW::lfOutPrecision},
    {"ClipPrecision", 2, 2, nullptr, &LOGFONTW::lfClipPrecision},
    {"Quality", 1, 1, nullptr, &LOGFONTW::lfQuality},
    {"PitchAndFamily", 17, 17, nullptr, &LOGFONTW::lfPitchAndFamily},
};

}  // namespace

void LoadFontRecord(FontRecord& font, const char* section, int index)
{
    const bool header = index == 1;
    LOGFONTW& lf = font.lf;
    for (const FontKey& k : kFontKeys) {
        const int v = GetProfileInt(section, k.key, header ? k.headerDef : k.def);
        if (k.wide)
            lf.*k.wide = std::clamp(v, k.low, k.high);
        else
            lf.*k.byte = BYTE(v & 0xFF);
    }
    // A longer stored name is cut to the 31 characters the record holds.
    SetFaceName(lf, GetProfileString(section, "FaceName", kDefaultFace));
    font.color = COLORREF(std::clamp(GetProfileInt(section, "FontColor2", header ? 0x00FFFF : 0xFFFFFF), 0, 0xFFFFFF));
}

void SaveFontRecord(const FontRecord& font, const char* section)
{
    const LOGFONTW& lf = font.lf;
    for (const FontKey& k : kFontKeys)
        WriteProfileInt(section, k.key, k.wide ? int(lf.*k.wide) : int(lf.*k.byte));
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
        // A picture drawn for a reference resolution scales as a device of it would; one
        // without, twice (a cell height).
        const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 0;
        scaled = dpi > 0 ? h * dpi / -96 : 2 * h;
    } else {
        const int dpi = dc->GetDeviceCaps(LOGPIXELSY);
        scaled = dpi == 0 ? h : h * dpi / -96;
    }
    out->lfHeight = int(std::clamp<long long>(scaled, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}
