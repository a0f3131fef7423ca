// Small drawing helpers the graph frames use on any device context.
#pragma once

#include "common/WinTypes.h"

class CDC;

// Moves to (x1, y1) and draws a line to (x2, y2) with the selected pen; the end point itself is
// not drawn. Returns the result of LineTo.
BOOL DrawLine(CDC* dc, int x1, int y1, int x2, int y2);
// Fills the rectangle with corners (x1, y1) and (x2, y2), both included whatever their order,
// outline included, in color.
void FillBox(CDC* dc, int x1, int y1, int x2, int y2, COLORREF color);
// Fills the quadrilateral through the four corners in their order, outline included, in color.
void FillPolygonRect(CDC* dc, const POINT* corners, COLORREF color);
// The colour a mark drawn in color takes on white paper: color itself where it stands out, else
// a darker shade of it (a light colour such as the screen's yellow would vanish).
COLORREF InkOnPaper(COLORREF color);
