// The plainest Qt Widgets window: the same size as the program's first window (900 x 600 unless
// given), a fill and one line of text, so that it pays what any Qt window with text pays at
// start-up (the platform plugin, the font database, one font engine) and nothing more.
// Usage: marvolet-trivial-window [width height]
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace {

class TrivialWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x40, 0x80, 0x80));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Marvolet start-up reference"));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 900;
    const int height = argc > 2 ? std::atoi(argv[2]) : 600;
    TrivialWindow window;
    window.setWindowTitle(QStringLiteral("Trivial window"));
    window.resize(width > 0 ? width : 900, height > 0 ? height : 600);
    window.show();
    return application.exec();
}
