// Fonts for the core's text: the Windows family names the game asks for resolved to the fonts a
// Debian desktop has, sizes in points turned into whole pixels at the screen's logical DPI, widths
// in whole pixels, and text drawn straight into the core's pixel buffers.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <map>
#include <optional>
#include <string>

#include "platform/backends/Backend.h"

namespace tobarin {

class QtFonts {
public:
    // Registers the family substitutions with Qt; call once the application object exists.
    static void installSubstitutions();

    explicit QtFonts(double logicalDpi) : dpi_(logicalDpi) {}

    QFont font(const FontSpec& wanted) const;
    int textWidthPx(const FontSpec& wanted, const std::string& utf8);
    void drawText(Image& target, const Region* clip, int x, int y, const FontSpec& wanted, std::uint32_t pixel,
                  const std::string& utf8);

private:
    // The family Qt is given for a family the game names.
    QString family(const std::string& name) const;
    const QFontMetrics& metrics(const FontSpec& wanted);
    // The baseline's distance below the top of the text, in the cached font.
    int baseline(const QFontMetrics& fm, const QString& text) const;

    double dpi_;
    mutable std::map<std::string, QString> families_;
    // The game measures and prints in one or two fonts; resolving a font is the slow part.
    std::optional<FontSpec> cachedSpec_;
    std::optional<QFontMetrics> cachedMetrics_;
    QFont cachedFont_;
};

}  // namespace tobarin
