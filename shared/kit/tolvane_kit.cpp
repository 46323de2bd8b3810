#include "shared/kit/tolvane_kit.h"

#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_palette.h"
#include "shared/theme/tolvane_theme.h"

#include "core/util/white_space.h"

#include <QQmlEngine>

namespace vesk {

TolvaneKit::TolvaneKit(TolvaneTheme* theme, QObject* parent) : QObject(parent), m_theme(theme)
{
    if (theme) {
        connect(theme, &TolvaneTheme::changed, this, &TolvaneKit::changed);
    }
}

TolvaneKit::~TolvaneKit() = default;

TolvaneKit* TolvaneKit::create(QQmlEngine* engine, QJSEngine*)
{
    return new TolvaneKit(&UiServices::forEngine(engine)->theme());
}

TolvaneTextStyle TolvaneKit::feedPostTextStyle() const
{
    if (m_theme) {
        return vesk::feedPostTextStyle(*m_theme);
    }
    return {};
}

TolvaneInsets TolvaneKit::headerPaddingOf(const TolvaneAdaptiveMetrics& metrics, bool compact) const
{
    return AppScaffold::headerPaddingOf(metrics, compact);
}

double TolvaneKit::fitWidth(double natural, double available) const
{
    return kitLabelWidth(natural, available);
}

QString TolvaneKit::trimmed(const QString& text) const
{
    return trimWhiteSpace(text);
}

QString TolvaneKit::buttonLabel(const QString& label, const QString& icon) const
{
    return kitButtonLabel(label, icon);
}

QString TolvaneKit::softIconButtonText(const QString& tooltip, const QString& label, const QString& icon) const
{
    return vesk::softIconButtonText(tooltip, label, icon);
}

QColor TolvaneKit::softIconButtonSelectedPill(const QColor& pageBackground) const
{
    return vesk::softIconButtonSelectedPill(pageBackground);
}

QColor TolvaneKit::feedGlassCircleFill(const TolvanePalette& palette) const
{
    return vesk::feedGlassCircleFill(palette);
}

QColor TolvaneKit::feedGlassCircleRim(const TolvanePalette& palette) const
{
    return vesk::feedGlassCircleRim(palette);
}

} // namespace vesk
