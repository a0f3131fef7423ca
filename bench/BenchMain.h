// main() for benchmarks that draw or use Qt: a headless QGuiApplication around Google Benchmark.
#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

inline int RunBenchmarksWithQt(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
