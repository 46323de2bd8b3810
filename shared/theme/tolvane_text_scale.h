#pragma once

#include "shared/theme/tolvane_text_style.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vesk {

class TextScaler;

// The text scaling in force, for styles a view builds itself (a size or
// weight of its own): QML reads it as TolvaneTheme.textScale, so a binding
// that builds a style follows the user's text size.
class TolvaneTextScale {
    Q_GADGET
    QML_VALUE_TYPE(tolvaneTextScale)

public:
    // No scaling.
    TolvaneTextScale();
    explicit TolvaneTextScale(std::shared_ptr<const TextScaler> scaler);

    // A style as designed (font size, weight, line height as a multiple of
    // the size, 0 for the font's own, letter spacing), with the scaling applied.
    Q_INVOKABLE [[nodiscard]] vesk::TolvaneTextStyle style(const QColor& color, double fontSize, int weight,
                                                           double lineHeight = 0, double letterSpacing = 0) const;

    [[nodiscard]] const TextScaler& scaler() const { return *m_scaler; }

private:
    std::shared_ptr<const TextScaler> m_scaler;
};

} // namespace vesk
