// The pixel columns of a run of indexes drawn with fewer columns than indexes: column(i) is
// PixelFromDouble(i * scale + offset, ...) for 0 < scale < 1 and a finite offset, and the curves
// go through the indexes a column at a time. Each column's end is guessed by a step from the one
// before and settled by the mapping itself, so every boundary falls where column(i) puts it.
#pragma once

#include "common/Saturate.h"

// Walks the columns of the indexes from..last (0 <= from) of one mapping, left to right.
class CPixelColumnWalk {
public:
    // scale in (0, 1) and offset finite, as the callers check.
    CPixelColumnWalk(double scale, double offset)
        : m_scale(scale), m_offset(offset), m_step(1.0 / scale)
    {
    }

    // PixelFromDouble(i * scale + offset, ...), whose value is never NaN here.
    int Column(int i) const
    {
        const double v = i * m_scale + m_offset + 0.5;
        if (v <= -double(kPixelLimit))
            return -kPixelLimit;
        if (v >= double(kPixelLimit))
            return kPixelLimit;
        return int(v);
    }

    // The first index j in from..last that lies right of column c (column(j) > c), or last + 1
    // when none does; from must lie in column c or right of the indexes before it. A call for
    // the column after the last call's steps on from that call's boundary.
    int End(int c, int from, int last)
    {
        if (m_known && c == m_column + 1)
            m_edge += m_step;
        else
            m_edge = (c + 0.5 - m_offset) / m_scale;
        m_column = c;
        m_known = true;
        // The guess rounded up into from..last + 1 (a NaN or infinite guess gives an end).
        double g = m_edge;
        if (!(g > double(from)))
            g = double(from);
        if (g > double(last) + 1.0)
            g = double(last) + 1.0;
        int j = int(g);
        if (double(j) < g)
            ++j;
        while (j > from && Column(j - 1) > c)
            --j;
        while (j <= last && Column(j) <= c)
            ++j;
        return j;
    }

private:
    double m_scale, m_offset, m_step;
    double m_edge = 0.0;  // where the last column's indexes end, as the mapping's inverse gives it
    int m_column = 0;
    bool m_known = false;
};
