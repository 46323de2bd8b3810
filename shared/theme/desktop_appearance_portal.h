#pragma once

#include "shared/theme/brightness.h"

#include <QObject>
#include <QDBusVariant>
#include <QVariant>

#include <optional>

namespace vesk {

// The desktop's light or dark preference from the desktop portal's
// "org.freedesktop.appearance" "color-scheme" setting, read once without
// blocking and followed while it changes. Without a session bus or portal,
// or with "no preference", it has none.
class DesktopAppearancePortal : public QObject {
    Q_OBJECT

public:
    explicit DesktopAppearancePortal(QObject* parent = nullptr);
    ~DesktopAppearancePortal() override;

    // Starts the read and the subscription; false without a session bus.
    bool start();

    [[nodiscard]] std::optional<Brightness> preference() const { return m_preference; }

    // 1 prefers dark, 2 light, anything else none (values may arrive wrapped
    // in D-Bus variants, as older portals answer "Read").
    [[nodiscard]] static std::optional<Brightness> brightnessFromColorScheme(const QVariant& value);

Q_SIGNALS:
    void preferenceChanged();

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void apply(const QVariant& value);

    std::optional<Brightness> m_preference;
};

} // namespace vesk
