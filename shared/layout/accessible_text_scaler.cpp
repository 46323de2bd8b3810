#include "shared/layout/accessible_text_scaler.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

namespace vesk {

TextScaler::~TextScaler() = default;

LinearTextScaler::LinearTextScaler(double factor) : m_factor(factor) { }

double LinearTextScaler::scale(double fontSize) const
{
    return fontSize * m_factor;
}

bool LinearTextScaler::equals(const TextScaler& other) const
{
    const auto* linear = dynamic_cast<const LinearTextScaler*>(&other);
    return linear && linear->m_factor == m_factor;
}

std::size_t LinearTextScaler::hash() const
{
    return std::hash<double>()(m_factor);
}

AccessibleMinimumTextScaler::AccessibleMinimumTextScaler(std::shared_ptr<const TextScaler> base)
    : m_base(base ? std::move(base) : std::make_shared<LinearTextScaler>())
{
}

double AccessibleMinimumTextScaler::scale(double fontSize) const
{
    if (fontSize == 0) {
        return 0;
    }
    return std::max(m_base->scale(fontSize), kMinimumFactor * fontSize);
}

double AccessibleMinimumTextScaler::textScaleFactor() const
{
    return std::max(m_base->textScaleFactor(), kMinimumFactor);
}

bool AccessibleMinimumTextScaler::equals(const TextScaler& other) const
{
    const auto* accessible = dynamic_cast<const AccessibleMinimumTextScaler*>(&other);
    return accessible && accessible->m_base->equals(*m_base);
}

std::size_t AccessibleMinimumTextScaler::hash() const
{
    // The type and the base, so a wrapped and a bare scaler differ.
    const std::size_t type = std::hash<const char*>()(typeid(AccessibleMinimumTextScaler).name());
    return type ^ (m_base->hash() + 0x9e3779b97f4a7c15ULL + (type << 6) + (type >> 2));
}

std::shared_ptr<const TextScaler> tolvaneAccessibleTextScaler(std::shared_ptr<const TextScaler> base, bool largeText)
{
    if (!base) {
        base = std::make_shared<LinearTextScaler>();
    }
    if (!largeText) {
        return base;
    }
    return std::make_shared<AccessibleMinimumTextScaler>(std::move(base));
}

} // namespace vesk
