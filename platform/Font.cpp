#include "platform/Font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

void SetFaceName(LOGFONTW& lf, const std::string& utf8)
{
    const QString s = QString::fromStdString(utf8);
    int n = std::min<int>(int(s.size()), LF_FACESIZE - 1);
    if (n > 0 && n < s.size() && s.at(n - 1).isHighSurrogate())
        --n;
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
    for (int i = 0; i < n; ++i)
        lf.lfFaceName[i] = char16_t(s.at(i).unicode());
}

std::string GetFaceName(const LOGFONTW& lf)
{
    int n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n] != u'\0')
        ++n;
    return QString::fromUtf16(lf.lfFaceName, n).toStdString();
}

namespace platform {
namespace {

std::mutex g_familyLock;

bool Installed(const QString& family)
{
    static QHash<QString, bool> cache;
    std::lock_guard<std::mutex> lock(g_familyLock);
    auto it = cache.find(family);
    if (it != cache.end())
        return it.value();
    const bool found = QFontDatabase::families().contains(family, Qt::CaseInsensitive);
    cache.insert(family, found);
    return found;
}

QString FirstInstalled(const QStringList& candidates, const QStringList& japanese)
{
    for (const QString& c : candidates)
        if (japanese.contains(c, Qt::CaseInsensitive))
            return c;
    return QString();
}

// Pixel size of a font whose character (em) height is the given number of pixels, clamped to a
// size the glyph cache can hold (a record read from a damaged profile may hold any value).
int ClampPixels(std::int64_t h) { return int(std::clamp<std::int64_t>(h, 1, 2048)); }

}  // namespace

QString JapaneseFamilyFor(const QString& face)
{
    static const QStringList japanese = [] {
        std::lock_guard<std::mutex> lock(g_familyLock);
        return QFontDatabase::families(QFontDatabase::Japanese);
    }();
    const QStringList proportional = {"IPAPGothic", "IPAexGothic", "Noto Sans CJK JP",
                                      "TakaoPGothic", "VL PGothic", "IPAGothic"};
    const QStringList fixed = {"IPAGothic", "Noto Sans Mono CJK JP", "TakaoGothic", "VL Gothic",
                               "IPAPGothic"};
    const QStringList mincho = {"IPAPMincho", "IPAexMincho", "IPAMincho", "Noto Serif CJK JP",
                                "TakaoPMincho"};
    const QStringList fixedMincho = {"IPAMincho", "TakaoMincho", "IPAPMincho", "IPAexMincho",
                                     "Noto Serif CJK JP"};
    QString pick;
    const bool isMincho = face.contains(QString::fromUtf8("明朝")) ||
                          face.contains("Mincho", Qt::CaseInsensitive);
    // "ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic" are proportional; "ＭＳ ゴシック" is not.
    const bool isProportional = face.contains(QChar(0xFF30)) || face.contains(" P") ||
                                face.contains("PGothic") || face.contains("UI");
    const bool isGothic =
        face.contains(QString::fromUtf8("ゴシック")) || face.contains("Gothic", Qt::CaseInsensitive);
    if (isMincho)
        pick = FirstInstalled(isProportional ? mincho : fixedMincho, japanese);
    else if (isGothic && !isProportional)
        pick = FirstInstalled(fixed, japanese);
    if (pick.isEmpty())
        pick = FirstInstalled(proportional, japanese);
    if (pick.isEmpty() && !japanese.isEmpty())
        pick = japanese.front();
    return pick;
}

namespace {

// The fields of a record that MakeQFont reads, as one key.
QByteArray FontKey(const LOGFONTW& lf)
{
    QByteArray key;
    const std::int32_t numbers[] = {std::int32_t(lf.lfHeight), std::int32_t(lf.lfWidth),
                                    std::int32_t(lf.lfWeight), lf.lfItalic, lf.lfUnderline,
                                    lf.lfStrikeOut};
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    int n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n] != u'\0')
        ++n;
    key.append(reinterpret_cast<const char*>(lf.lfFaceName), n * int(sizeof(char16_t)));
    return key;
}

QFont MakeQFontUncached(const LOGFONTW& lf);

}  // namespace

QFont MakeQFont(const LOGFONTW& lf) { return MakeFontForms(lf)->font; }

std::shared_ptr<const FontForms> MakeFontForms(const LOGFONTW& lf)
{
    // Matching a cell height measures the font several times; a drawing pass asks for the same
    // few records again and again, so each record's font is kept. The key holds every field
    // that chooses the font, so a changed setting (face, size, a DPI-scaled height) is a new
    // entry and never finds a stale font. One store per thread: copies of one QFont share data
    // that Qt updates as it draws, so no cached font is handed to two threads. The store is
    // never destroyed, so that no font outlives Qt's font caches at exit.
    using Store = QHash<QByteArray, std::shared_ptr<const FontForms>>;
    static thread_local Store* cache = nullptr;
    if (!cache)
        cache = new Store;
    const QByteArray key = FontKey(lf);
    auto it = cache->constFind(key);
    if (it != cache->constEnd())
        return it.value();
    auto forms = std::make_shared<FontForms>();
    forms->font = MakeQFontUncached(lf);
    forms->raster = forms->font;
    forms->raster.setStyleStrategy(
        QFont::StyleStrategy(forms->raster.styleStrategy() | QFont::NoAntialias));
    forms->key = forms->font.key().toStdString();
    forms->rasterKey = forms->raster.key().toStdString();
    if (cache->size() >= 256)
        cache->clear();  // a bound against records that never repeat
    cache->insert(key, forms);
    return forms;
}

namespace {

QFont MakeQFontUncached(const LOGFONTW& lf)
{
    const QString face = QString::fromStdString(GetFaceName(lf));
    const QString japanese = JapaneseFamilyFor(face);
    QStringList families;
    if (!face.isEmpty() && Installed(face))
        families << face;
    else if (!face.isEmpty() && japanese.isEmpty())
        families << face;  // let the system substitute
    if (!japanese.isEmpty())
        families << japanese;

    QFont f;
    if (!families.isEmpty())
        f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min(lf.lfWeight, 1000);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);

    const std::int64_t h = lf.lfHeight;
    if (h < 0) {
        f.setPixelSize(ClampPixels(-h));
    } else if (h == 0) {
        f.setPixelSize(12);
    } else {
        // A cell height: the largest pixel size whose ascent + descent fits in it.
        const int cell = ClampPixels(h);
        auto cellOf = [&f](int px) {
            QFont g = f;
            g.setPixelSize(px);
            QFontMetrics fm(g);
            return fm.ascent() + fm.descent();
        };
        int px = cell;
        const int c0 = cellOf(px);
        if (c0 > 0)
            px = std::max(1, int(std::int64_t(cell) * cell / c0));
        while (px > 1 && cellOf(px) > cell)
            --px;
        while (cellOf(px + 1) <= cell && px < cell)
            ++px;
        f.setPixelSize(px);
    }
    if (lf.lfWidth > 0) {
        QFontMetrics fm(f);
        const int avg = fm.averageCharWidth();
        if (avg > 0)
            f.setStretch(std::clamp(int(std::int64_t(lf.lfWidth) * 100 / avg), 1, 4000));
    }
    return f;
}

}  // namespace

}  // namespace platform
