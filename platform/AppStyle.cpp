#include "platform/AppStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include <memory>

namespace platform {

namespace {

// The base style's icon, asked for when a picture of it, its sizes or its name are first wanted.
struct DeferredIcon {
    QIcon& Icon()
    {
        if (!made) {
            made = true;
            QStyleOption option;
            option.direction = direction;
            if (style)
                icon = style->standardIcon(which, &option, widget);
        }
        return icon;
    }
    QPointer<QStyle> style;
    QStyle::StandardPixmap which = QStyle::SP_CustomBase;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QPointer<const QWidget> widget;
    bool made = false;
    QIcon icon;
};

class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::shared_ptr<DeferredIcon> icon) : m_icon(std::move(icon)) {}

    QIconEngine* clone() const override { return new DeferredIconEngine(m_icon); }
    QString key() const override { return QStringLiteral("marvolet-deferred"); }
    // A standard icon of the style is never empty; asking must not read it.
    bool isNull() override { return false; }
    QString iconName() override { return m_icon->Icon().name(); }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon->Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon->Icon().availableSizes(mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon->Icon().pixmap(size, 1.0, mode, state);
    }
    // As Qt's engine of icons read from image files paints: the picture for the device's pixels,
    // stretched over rect (which QIcon::paint has fitted to the actual size). Handing rect to
    // the icon's own paint would fit it once more and could move the picture by a pixel.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

private:
    std::shared_ptr<DeferredIcon> m_icon;
};

}  // namespace

AppStyle::AppStyle(QStyle* base) : QProxyStyle(base) {}

QIcon AppStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                             const QWidget* widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    auto icon = std::make_shared<DeferredIcon>();
    icon->style = baseStyle();
    icon->which = standardIcon;
    icon->direction = option ? option->direction : QGuiApplication::layoutDirection();
    icon->widget = widget;
    return QIcon(new DeferredIconEngine(std::move(icon)));
}

void InstallAppStyle() { QApplication::setStyle(new AppStyle); }

}  // namespace platform
