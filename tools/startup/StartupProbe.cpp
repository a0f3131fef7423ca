// Starts a program and prints the milliseconds from its start to the screen's final picture: the
// whole screen is read again and again, and the time kept is that of the last read that showed a
// change before the screen then stayed the same for the settle time. With it go the processor
// time the program had used by then (user + system of all its threads, from /proc, in steps of
// the clock tick), which a loaded machine inflates far less than the wall time, and the number of
// screen reads (the wall time's resolution is the time of one read). A program that paints its
// window in stages is so timed to its last stage, however many paints it takes. The program is
// ended afterwards (SIGTERM, then SIGKILL).
// Usage: marvolet-startup-probe [--settle ms] [--timeout ms] program [arguments...]
// Prints "startup_ms N cpu_ms C reads R" on success; exit status 1 and a reason on stderr
// otherwise.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Processor time of process pid so far in milliseconds (utime + stime), -1 when unreadable.
long long ProcessCpuMs(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    const size_t close = line.rfind(')');  // the name may hold blanks
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14)
            utime = std::atoll(field.c_str());
        else if (k == 15)
            stime = std::atoll(field.c_str());
    }
    const long hz = sysconf(_SC_CLK_TCK);
    return hz > 0 ? (utime + stime) * 1000 / hz : -1;
}

size_t ScreenHash(QScreen* screen)
{
    const QImage image = screen->grabWindow(0).toImage();
    return qHashBits(image.constBits(), size_t(image.sizeInBytes()));
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    int settleMs = 2000, timeoutMs = 30000, i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (std::strcmp(argv[i], "--settle") == 0)
            settleMs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            timeoutMs = std::atoi(argv[i + 1]);
        else
            break;
    }
    if (i >= argc || settleMs <= 0 || timeoutMs <= settleMs) {
        std::fprintf(stderr, "usage: marvolet-startup-probe [--settle ms] [--timeout ms] program [arguments...]\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "marvolet-startup-probe: no screen\n");
        return 1;
    }
    QStringList arguments;
    for (int k = i + 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    size_t last = ScreenHash(screen);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QString::fromLocal8Bit(argv[i]), arguments);
    if (!process.waitForStarted(timeoutMs)) {
        std::fprintf(stderr, "marvolet-startup-probe: %s did not start\n", argv[i]);
        return 1;
    }
    qint64 lastChange = -1;
    long long cpuAtChange = -1;
    int reads = 0;
    bool settled = false;
    while (clock.elapsed() < timeoutMs) {
        const size_t now = ScreenHash(screen);
        const qint64 at = clock.elapsed();
        ++reads;
        if (now != last) {
            last = now;
            lastChange = at;
            cpuAtChange = ProcessCpuMs(process.processId());
        } else if (lastChange >= 0 && at - lastChange >= settleMs) {
            settled = true;
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(2);
    }
    const bool running = process.state() != QProcess::NotRunning;
    if (running) {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    if (!running) {
        std::fprintf(stderr, "marvolet-startup-probe: %s ended before the screen settled\n", argv[i]);
        return 1;
    }
    if (!settled) {
        std::fprintf(stderr, "marvolet-startup-probe: the screen %s within %d ms\n",
                     lastChange < 0 ? "never changed" : "did not settle", timeoutMs);
        return 1;
    }
    std::printf("startup_ms %lld cpu_ms %lld reads %d\n", static_cast<long long>(lastChange),
                cpuAtChange, reads);
    return 0;
}
