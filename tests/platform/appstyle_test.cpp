// The program's style: every picture of its standard icons is the base style's, the bars'
// extension icon (read only when first drawn) included.
#include "platform/AppStyle.h"

#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>
#include <gtest/gtest.h>

namespace {

// The two ways widgets draw an icon: a picture of a size, and the icon painted into a rectangle.
QImage Picture(const QIcon& icon, const QSize& size, QIcon::Mode mode)
{
    // Converting to a QImage makes EXPECT_EQ compare pixels and format rather than pixmap handles,
    // so two icons built apart are equal when they look the same.
    return icon.pixmap(size, mode).toImage();
}

QImage Painted(const QIcon& icon, const QRect& rect, QIcon::Mode mode)
{
    // The opaque grey ground makes differences in transparency or blending show as different
    // pixels; 40 x 40 holds the largest rectangle painted, 3 + 32 = 35 across and 5 + 32 = 37
    // down.
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xFF808080u);
    QPainter painter(&image);
    icon.paint(&painter, rect, Qt::AlignCenter, mode);
    painter.end();
    return image;
}

struct IconCase {
    QStyle::StandardPixmap which;
    Qt::LayoutDirection direction;
};

}  // namespace

TEST(AppStyle, EveryPictureOfEveryStandardIconIsTheBaseStylesOwn)
{
    const std::unique_ptr<QStyle> reference(QStyleFactory::create(QStringLiteral("Fusion")));
    // Both styles are separate Fusion instances, so any difference between the icons comes from
    // what AppStyle does with its base style's icons.
    platform::AppStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const IconCase cases[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight},
        {QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft},
        {QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight},
        {QStyle::SP_ToolBarVerticalExtensionButton, Qt::RightToLeft},
        {QStyle::SP_ArrowBack, Qt::RightToLeft},  // passed through as it is
        {QStyle::SP_MessageBoxWarning, Qt::LeftToRight},
    };
    // The 20 x 14 size is not square, so actualSize and both pictures are also checked where the
    // icon must be fitted into an uneven box.
    const QSize sizes[] = {{8, 8}, {16, 16}, {20, 14}, {32, 32}};
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    for (const IconCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "icon " << int(c.which) << ", direction " << int(c.direction));
        QStyleOption option;
        option.direction = c.direction;
        const QIcon ours = style.standardIcon(c.which, &option);
        const QIcon theirs = reference->standardIcon(c.which, &option);
        // Only the reference is asserted to exist, since two null icons would pass every later
        // comparison.
        ASSERT_FALSE(theirs.isNull());
        EXPECT_FALSE(ours.isNull());
        EXPECT_EQ(ours.availableSizes(), theirs.availableSizes());
        for (const QSize& size : sizes) {
            SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
            EXPECT_EQ(ours.actualSize(size), theirs.actualSize(size));
            for (QIcon::Mode mode : modes) {
                EXPECT_EQ(Picture(ours, size, mode), Picture(theirs, size, mode)) << "mode " << int(mode);
                const QRect rect(QPoint(3, 5), size);
                EXPECT_EQ(Painted(ours, rect, mode), Painted(theirs, rect, mode)) << "mode " << int(mode);
            }
        }
    }
}
