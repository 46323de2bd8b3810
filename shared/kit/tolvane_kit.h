#pragma once

#include "shared/kit/kit_rules.h"
#include "shared/layout/tolvane_adaptive_metrics.h"
#include "shared/theme/tolvane_text_style.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vesk {

class TolvaneTheme;

// The kit's rules for its QML views: labels, margins, text styles and the
// colours chosen by a rule. One per engine, over that engine's theme.
class TolvaneKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vesk::TolvaneTextStyle feedPostTextStyle READ feedPostTextStyle NOTIFY changed)
    Q_PROPERTY(vesk::TolvaneInsets safeArea READ safeArea CONSTANT)

public:
    explicit TolvaneKit(TolvaneTheme* theme, QObject* parent = nullptr);
    ~TolvaneKit() override;

    static TolvaneKit* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    [[nodiscard]] TolvaneTextStyle feedPostTextStyle() const;
    [[nodiscard]] TolvaneInsets safeArea() const { return AppScaffold::safeArea(); }

    Q_INVOKABLE [[nodiscard]] vesk::TolvaneInsets headerPaddingOf(const vesk::TolvaneAdaptiveMetrics& metrics,
                                                                  bool compact) const;
    // The width of a label that shrinks (with an ellipsis) only when the room
    // is really smaller than its natural width, not by a rounding error.
    Q_INVOKABLE [[nodiscard]] double fitWidth(double natural, double available) const;
    // The text trimmed of the client's white space.
    Q_INVOKABLE [[nodiscard]] QString trimmed(const QString& text) const;
    Q_INVOKABLE [[nodiscard]] QString buttonLabel(const QString& label, const QString& icon) const;
    Q_INVOKABLE [[nodiscard]] QString softIconButtonText(const QString& tooltip, const QString& label,
                                                         const QString& icon) const;
    Q_INVOKABLE [[nodiscard]] QColor softIconButtonSelectedPill(const QColor& pageBackground) const;
    Q_INVOKABLE [[nodiscard]] QColor feedGlassCircleFill(const vesk::TolvanePalette& palette) const;
    Q_INVOKABLE [[nodiscard]] QColor feedGlassCircleRim(const vesk::TolvanePalette& palette) const;

Q_SIGNALS:
    void changed();

private:
    QPointer<TolvaneTheme> m_theme;
};

} // namespace vesk
