#include "platform/SvgIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <map>
#include <memory>
#include <tuple>

namespace platform {

namespace {

// The normal picture of a file at a size: the file's proportions within the size asked for,
// drawn on a transparent image; a null image for a file that does not parse or has no size.
QImage DrawNormal(QSvgRenderer& renderer, const QSize& size)
{
    if (!renderer.isValid())
        return QImage();
    QSize actual = renderer.defaultSize();
    if (!actual.isNull())
        actual.scale(size, Qt::KeepAspectRatio);
    if (actual.isEmpty())
        return QImage();
    QImage image(actual, QImage::Format_ARGB32_Premultiplied);
    image.fill(0x00000000);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

// The parsed file, shared by an engine and its copies.
struct SvgSource {
    explicit SvgSource(const QString& file) : path(file) {}
    QSvgRenderer& Renderer()
    {
        if (!parsed) {
            parsed = true;
            renderer.load(path);
        }
        return renderer;
    }
    QString path;
    bool parsed = false;
    QSvgRenderer renderer;
    std::map<std::tuple<int, int, int>, QPixmap> pictures;  // width, height, mode
};

class SvgIconEngine final : public QIconEngine {
public:
    explicit SvgIconEngine(std::shared_ptr<SvgSource> source) : m_source(std::move(source)) {}

    QIconEngine* clone() const override { return new SvgIconEngine(m_source); }
    QString key() const override { return QStringLiteral("marvolet-svg"); }
    bool isNull() override { return !m_source->Renderer().isValid(); }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap pm = pixmap(size, mode, state);
        return pm.isNull() ? QSize() : pm.size();
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        QSize size = rect.size();
        if (painter->device())
            size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

    // The state does not change the picture: both states share it.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const auto key = std::make_tuple(size.width(), size.height(), int(mode));
        auto& pictures = m_source->pictures;
        if (auto it = pictures.find(key); it != pictures.end())
            return it->second;
        QPixmap pm;
        if (mode != QIcon::Normal) {
            // Disabled and selected pictures are the style's versions of the normal one.
            pm = pixmap(size, QIcon::Normal, state);
            if (!pm.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option(0);
                option.palette = QGuiApplication::palette();
                pm = QApplication::style()->generatedIconPixmap(mode, pm, &option);
            }
        } else {
            pm = QPixmap::fromImage(DrawNormal(m_source->Renderer(), size));
        }
        pictures.emplace(key, pm);
        return pm;
    }

private:
    std::shared_ptr<SvgSource> m_source;
};

}  // namespace

QIcon SvgIcon(const QString& path) { return QIcon(new SvgIconEngine(std::make_shared<SvgSource>(path))); }

}  // namespace platform
