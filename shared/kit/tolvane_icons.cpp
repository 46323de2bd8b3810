#include "shared/kit/tolvane_icons.h"

#include "shared/kit/material_icons.h"

namespace vesk {

TolvaneIcons::TolvaneIcons(QObject* parent) : QObject(parent), m_fontFamily(materialIconFontFamily()) {}

TolvaneIcons::~TolvaneIcons() = default;

QString TolvaneIcons::shareIcon()
{
    return kShareIconName.toString();
}

QString TolvaneIcons::glyph(const QString& name)
{
    if (name.isEmpty() || name == kShareIconName) {
        return {};
    }
    if (const auto codePoint = materialIconCodePoint(name)) {
        const char32_t units[] = {*codePoint};
        return QString::fromUcs4(units, 1);
    }
    if (!m_reported.contains(name)) {
        m_reported.insert(name);
        qWarning("TolvaneIcon: no icon is named \"%s\"", qUtf8Printable(name));
    }
    return {};
}

QString TolvaneIcons::semanticLabel(const QString& name) const
{
    return iconSemanticLabel(name);
}

} // namespace vesk
