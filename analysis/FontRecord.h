// The font record of the scale-and-readout font and the channel-header font: a LOGFONTW and its
// text colour, with its profile form (one section per record), and the rescaling of a font for a
// device. The controller's font load, save and scaling forward to these functions.
#pragma once

#include "common/WinTypes.h"
#include "platform/Font.h"

class CDC;

struct FontRecord {
    LOGFONTW lf;
    COLORREF color = 0;
};

// Reads a record from the profile section; index 0 gives the defaults of the scale font,
// index 1 those of the header font.
void LoadFontRecord(FontRecord& font, const char* section, int index);
// Writes every key of the record to the profile section.
void SaveFontRecord(const FontRecord& font, const char* section);

// out := in with its height for dc. Heights are designed for 96 pixels per inch: on a device with
// a resolution, the character height |in| x dpi / 96 (negative, truncated toward zero); on a
// device that reports 0 dpi, |in|; on a DC without attribute context (a picture), as on a device
// of its reference resolution when it has one, else the cell height 2 x |in|. Touches nothing but its arguments, so drawing threads may call it.
void ScaleFontForDC(LOGFONTW* out, const CDC* dc, const LOGFONTW* in);
