// The view's paint: the copy of the screen surface (1600 x 1000) into a window's backing store
// under the paint event's region, which the paint engine clips to as a window's paint does. The
// regions: the whole picture; two panes side by side with a gap; a header strip over two panes
// (what a pass or two cursors in two panes ask for); the margins and the bands of rows a live pass
// over kept plot boxes asks for. BM_SurfacePaintRegion copies each rectangle
// of the region; BM_SurfacePaintBoundingBox, the reference, copies the region's bounding box in
// one call, as the paint did before it went by rectangles.
#include "bench/BenchMain.h"
#include "platform/ScreenSurface.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <benchmark/benchmark.h>

namespace {

// What a live pass over kept plot boxes asks for: four panes (two channels, waveform over
// spectrum) each with its margins, the waveform's trace as a few bands of rows across the box and
// the spectrum's as its floor across and narrow peaks above, and the header strips.
QRegion LivePass()
{
    QRegion r(0, 0, 1600, 30);
    for (int pane = 0; pane < 4; ++pane) {
        const int left = (pane % 2) * 800, top = 30 + (pane / 2) * 485;
        const QRect frame(left, top, 800, 485), box(left + 64, top + 16, 712, 437);
        r += QRect(frame.left(), frame.top(), 800, 16);
        r += QRect(frame.left(), box.bottom() + 1, 800, frame.bottom() - box.bottom());
        r += QRect(frame.left(), box.top(), 64, box.height());
        r += QRect(box.right() + 1, box.top(), frame.right() - box.right(), box.height());
        if (pane < 2) {
            r += QRect(box.left(), box.top(), 220, 16);  // the title's band
            r += QRect(box.left(), box.top() + 144, box.width(), 160);
        } else {
            for (int peak = 0; peak < 6; ++peak)
                r += QRect(box.left() + 40 + 110 * peak, box.top() + 16 * (1 + peak % 3), 9 + peak, 16 * (8 - peak % 3));
            r += QRect(box.left(), box.top() + 288, box.width(), box.height() - 288);
        }
    }
    return r;
}

QRegion RegionOf(int which)
{
    switch (which) {
    case 0: return QRegion(0, 0, 1600, 1000);
    case 1: return QRegion(0, 0, 790, 1000) + QRegion(810, 0, 790, 1000);
    case 2: return QRegion(0, 0, 1600, 40) + QRegion(0, 50, 790, 900) + QRegion(810, 50, 790, 900);
    default: return LivePass();
    }
}

template <bool byRectangles>
void PaintInto(benchmark::State& s)
{
    platform::ScreenSurface surface;
    surface.Resize(QSize(1600, 1000), 1.0);
    {
        platform::DrawLocker lock(surface.DrawLock());
        QImage& img = surface.Image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); x += 5)
                img.setPixel(x, y, qRgb(x & 255, y & 255, 90));
    }
    QImage store(1600, 1000, QImage::Format_RGB32);
    store.fill(0);
    const QRegion region = RegionOf(int(s.range(0)));
    for (auto _ : s) {
        store.paintEngine()->setSystemClip(region);
        {
            QPainter painter(&store);
            if (byRectangles)
                surface.Paint(painter, region);
            else
                surface.Paint(painter, region.boundingRect());
        }
        store.paintEngine()->setSystemClip(QRegion());
        benchmark::DoNotOptimize(store.constBits());
    }
}

void BM_SurfacePaintRegion(benchmark::State& s) { PaintInto<true>(s); }
void BM_SurfacePaintBoundingBox(benchmark::State& s) { PaintInto<false>(s); }
BENCHMARK(BM_SurfacePaintRegion)->DenseRange(0, 3);
BENCHMARK(BM_SurfacePaintBoundingBox)->DenseRange(0, 3);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithQt(argc, argv); }
