// The program's widget style: the style Qt would choose by itself (the desktop's, or the one
// given with -style or QT_STYLE_OVERRIDE), which reads the extension buttons' icon of the menu
// bar and the tool bars only when a picture of it is first asked for. Qt's own icon is a PNG file
// that Qt reads through every image-format plugin it finds (each one loaded for the purpose) as
// soon as a menu bar or tool bar is made, whereas the button shows only when its bar is too
// short for its items. The pictures are those of the base style's icon, pixel for pixel.
#pragma once

#include <QProxyStyle>

namespace platform {

class AppStyle final : public QProxyStyle {
public:
    // With no base, the style Qt would choose by itself (made when first needed).
    explicit AppStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Makes an AppStyle the application's style (owned by the application); call it before the
// first widget is made.
void InstallAppStyle();

}  // namespace platform
