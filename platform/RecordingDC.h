// A device context that draws nothing and logs every primitive with the state it was drawn in,
// so that layout and drawing code can be checked as data. It behaves like a DC of the kind it
// is given (printing, attribute context, resolution, text metrics of the selected font).
#pragma once

#include "platform/DC.h"

#include <string>
#include <vector>

struct DCRecord {
    enum class Op { Line, Polyline, Polygon, Rectangle, FillRect, Text, BitBlt, Scroll, Clip };
    Op op = Op::Line;
    std::vector<POINT> points;  // Line: from, to; Polyline, Polygon: the points; Text: (x, y)
    RECT rect{};                // Rectangle, FillRect, BitBlt (destination), Scroll (area),
                                // Clip (the clip in effect afterwards; none: empty)
    std::string text;
    UINT align = 0;
    COLORREF textColor = 0;
    COLORREF bkColor = 0;
    int bkMode = 0;
    std::string fontFace;
    int fontHeight = 0;  // the selected font's record height
    COLORREF penColor = 0;
    int penWidth = 0;
    int penStyle = 0;
    COLORREF brushColor = 0;  // FillRect: the fill colour
    bool brushNull = false;
    int rop = 0;
    int dx = 0;  // Scroll; BitBlt: source x
    int dy = 0;  // Scroll; BitBlt: source y

    // One line such as "line (1,2)-(5,2) pen 0x0000ff w0 rop 13".
    std::string ToString() const;
};

class CRecordingDC : public CDC {
public:
    explicit CRecordingDC(platform::DCKind kind = platform::DCKind::Window, int dpi = 96);

    const std::vector<DCRecord>& Records() const { return m_records; }
    void Clear() { m_records.clear(); }
    // Every record's ToString, one a line.
    std::string Dump() const;

    using CDC::FillSolidRect;
    using CDC::LineTo;
    using CDC::Rectangle;
    BOOL LineTo(int x, int y) override;
    BOOL Polyline(const POINT* points, int count) override;
    BOOL Polygon(const POINT* points, int count) override;
    BOOL Rectangle(int l, int t, int r, int b) override;
    void FillRect(const RECT* rc, CBrush* brush) override;
    void FillSolidRect(const RECT* rc, COLORREF color) override;
    BOOL TextOut(int x, int y, const std::string& text) override;
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc,
                DWORD rop) override;
    BOOL ScrollDC(int dx, int dy, const RECT* scroll, const RECT* clip,
                  void* updateRegion = nullptr, RECT* update = nullptr) override;
    using CDC::IntersectClipRect;
    int IntersectClipRect(int l, int t, int r, int b) override;
    int SelectClipRgn(const void* region) override;

private:
    DCRecord Base(DCRecord::Op op) const;
    std::vector<DCRecord> m_records;
};
