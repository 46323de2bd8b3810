#include "shared/theme/tolvane_text_scale.h"

#include "shared/layout/accessible_text_scaler.h"

namespace vesk {

TolvaneTextScale::TolvaneTextScale() : m_scaler(std::make_shared<LinearTextScaler>()) {}

TolvaneTextScale::TolvaneTextScale(std::shared_ptr<const TextScaler> scaler)
    : m_scaler(scaler ? std::move(scaler) : std::make_shared<LinearTextScaler>())
{
}

TolvaneTextStyle TolvaneTextScale::style(const QColor& color, double fontSize, int weight, double lineHeight,
                                         double letterSpacing) const
{
    return TolvaneTextStyle::make(color, fontSize, weight, lineHeight, letterSpacing, *m_scaler);
}

} // namespace vesk
