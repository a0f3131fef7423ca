// Icons drawn from SVG files (the tool bars' and the program's, compiled in under ":/icons/").
#pragma once

#include <QIcon>
#include <QString>

namespace platform {

// An icon that parses its SVG file once, when a picture of it is first asked for, and keeps
// each picture it has drawn (by size, mode and state). Its pictures are those of QIcon(path)
// through Qt's SVG icon engine, which parses the file when the icon is made and again for
// every picture it draws; the file need not be parsed before the window shows.
QIcon SvgIcon(const QString& path);

}  // namespace platform
