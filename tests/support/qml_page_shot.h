#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QObject;
class QQmlEngine;

namespace vesk::test {

// Tier C: the component's root item at `size` in a real window (of that
// colour, when valid), shot once ready(root) holds (at once without one) and
// the frames have settled, and saved at `path` (folders made). Null when the
// component does not load; test failures say why.
[[nodiscard]] QImage shootPage(QQmlEngine& engine, const QUrl& url, const QVariantMap& properties, QSize size,
                               const QString& path, const std::function<bool(QObject*)>& ready = {},
                               const QColor& windowColor = {});

} // namespace vesk::test
