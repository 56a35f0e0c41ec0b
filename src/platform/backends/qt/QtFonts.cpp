#include "platform/backends/qt/QtFonts.h"

#include "platform/backends/qt/QtRegionConversion.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cstdint>
#include <cmath>

namespace tobarin {

namespace {

struct Substitution {
    const char* windowsName;
    const char* debianNames;  // comma-separated, nearest first
};

// Windows fonts and their metric-compatible or look-alike Debian fonts (fonts-ipafont-*,
// fonts-liberation), then others of the same kind (a Mincho for a Mincho, a serif for a serif), so
// a system without the first still shows the kind the design names. Japanese text in a Latin
// family falls back to these through fontconfig.
constexpr Substitution substitutions[] = {
    {"ＭＳ Ｐゴシック", "IPAPGothic,IPAGothic,IPAexGothic,Noto Sans CJK JP"},
    {"MS PGothic", "IPAPGothic,IPAGothic,IPAexGothic,Noto Sans CJK JP"},
    {"ＭＳ ゴシック", "IPAGothic,IPAPGothic,Noto Sans Mono CJK JP"},
    {"MS Gothic", "IPAGothic,IPAPGothic,Noto Sans Mono CJK JP"},
    {"MS UI Gothic", "IPAPGothic,IPAGothic,Noto Sans CJK JP"},
    {"ＭＳ Ｐ明朝", "IPAPMincho,IPAMincho,IPAexMincho,Noto Serif CJK JP"},
    {"MS PMincho", "IPAPMincho,IPAMincho,IPAexMincho,Noto Serif CJK JP"},
    {"ＭＳ 明朝", "IPAMincho,IPAPMincho,IPAexMincho,Noto Serif CJK JP"},
    {"MS Mincho", "IPAMincho,IPAPMincho,IPAexMincho,Noto Serif CJK JP"},
    {"Times New Roman", "Liberation Serif,Tinos,Nimbus Roman,DejaVu Serif"},
    {"Arial", "Liberation Sans,Arimo,Nimbus Sans,DejaVu Sans"},
    {"MS Sans Serif", "Liberation Sans,Arimo,Nimbus Sans,DejaVu Sans"},
    {"Courier New", "Liberation Mono,Cousine,Nimbus Mono PS,DejaVu Sans Mono"},
};

// The typographic ascender (OS/2 sTypoAscender) as a fraction of the em; 0 when the font has none.
double emAscent(const QRawFont& font) {
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() < 70 || font.unitsPerEm() <= 0) return 0;
    const auto hi = static_cast<std::uint8_t>(os2[68]), lo = static_cast<std::uint8_t>(os2[69]);
    const auto ascender = static_cast<std::int16_t>((hi << 8) | lo);
    return ascender > 0 ? ascender / font.unitsPerEm() : 0;
}

}  // namespace

void QtFonts::installSubstitutions() {
    for (const Substitution& s : substitutions)
        QFont::insertSubstitutions(QString::fromUtf8(s.windowsName), QString::fromUtf8(s.debianNames).split(u','));
}

QString QtFonts::family(const std::string& name) const {
    const auto known = families_.find(name);
    if (known != families_.end()) return known->second;
    // Given a family it does not have, Qt first asks fontconfig for the nearest fonts (a sort of
    // every installed font, once per script of the text) and comes to the substitutes after; for
    // the game's families it ends with the first installed substitute, named here at once. A
    // family without one is left to Qt's search.
    const QString asked = QString::fromStdString(name);
    QString chosen = asked;
    if (!QFontDatabase::hasFamily(asked)) {
        for (const QString& substitute : QFont::substitutes(asked)) {
            if (QFontDatabase::hasFamily(substitute)) {
                chosen = substitute;
                break;
            }
        }
    }
    families_.emplace(name, chosen);
    return chosen;
}

QFont QtFonts::font(const FontSpec& wanted) const {
    QFont f(family(wanted.name));
    // Windows gives a font a whole number of pixels: the point size at the screen's DPI, rounded;
    // text for a scaled surface is that many times as large, at its device pixels.
    const int pixels = std::max(1, static_cast<int>(std::lround(wanted.sizePt * dpi_ / 72.0)));
    f.setPixelSize(pixels * std::max(1, wanted.deviceScale));
    f.setBold(wanted.bold);
    return f;
}

const QFontMetrics& QtFonts::metrics(const FontSpec& wanted) {
    if (!cachedSpec_ || *cachedSpec_ != wanted) {
        cachedFont_ = font(wanted);
        cachedMetrics_.emplace(cachedFont_);
        cachedSpec_ = wanted;
    }
    return *cachedMetrics_;
}

int QtFonts::textWidthPx(const FontSpec& wanted, const std::string& utf8) {
    return metrics(wanted).horizontalAdvance(QString::fromStdString(utf8));
}

void QtFonts::drawText(Image& target, const Region* clip, int x, int y, const FontSpec& wanted, std::uint32_t pixel,
                       const std::string& utf8) {
    if (target.width <= 0 || target.height <= 0 || utf8.empty()) return;
    if (clip && clip->empty()) return;
    const QFontMetrics& fm = metrics(wanted);
    // The core's 0xAARRGGBB words are QImage's ARGB32 layout: paint on them in place (a picture
    // whose fourth byte is padding gets alpha FF first, as the painter reads it).
    target.writeAlpha();
    QImage surface(reinterpret_cast<uchar*>(target.pixels.data()), target.width, target.height,
                   static_cast<qsizetype>(target.width) * 4, QImage::Format_ARGB32);
    QPainter painter(&surface);
    if (clip) painter.setClipRegion(toQRegion(*clip));
    painter.setFont(cachedFont_);
    painter.setPen(QColor::fromRgba(pixel));
    const QString text = QString::fromStdString(utf8);
    painter.drawText(QPoint(x, y + baseline(fm, text)), text);
}

int QtFonts::baseline(const QFontMetrics& fm, const QString& text) const {
    // The game's texts are laid out for fonts whose line is their em (the Windows Japanese fonts,
    // IPA P Gothic): the glyphs' em box starts at the top of the text. Fonts with a taller line
    // (Noto Sans CJK puts a third of an em more above and below) would push the glyphs down and
    // out of a balloon's outline; their baseline goes where their own em box puts it.
    QTextLayout layout(text, cachedFont_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    double ascent = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) ascent = std::max(ascent, emAscent(run.rawFont()));
    if (ascent <= 0) return fm.ascent();
    return std::min(fm.ascent(), static_cast<int>(std::lround(ascent * cachedFont_.pixelSize())));
}

}  // namespace tobarin
