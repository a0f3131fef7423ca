// The font record of the scale-and-readout font and the channel-header font: a LOGFONTW and its
// text colour, with its profile form (one section per record). The controller's font load and
// save forward to LoadFontRecord and SaveFontRecord.
#pragma once

#include "common/WinTypes.h"
#include "platform/Font.h"

struct FontRecord {
    LOGFONTW lf;
    COLORREF color = 0;
};

// Reads a record from the profile section; index 0 gives the defaults of the scale font,
// index 1 those of the header font.
void LoadFontRecord(FontRecord& font, const char* section, int index);
// Writes every key of the record to the profile section.
void SaveFontRecord(const FontRecord& font, const char* section);

class CDC;
// A copy of in with its height for dc: heights are designed for 96 dots per inch. Without an
// attribute context the height becomes twice |height| as a cell height; otherwise
// |height| x dpi / -96 (a character height), or |height| when the device reports no dpi. The
// controller's font scaling forwards here.
void ScaleFontForDC(LOGFONTW* out, const CDC* dc, const LOGFONTW& in);
