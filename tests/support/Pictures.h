#pragma once

// Comparing pictures in tests.

#include <QImage>

namespace testsupport {

// Pixels in which two pictures of the same size differ (all of them, and one more, when the sizes
// differ).
inline int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

}  // namespace testsupport
