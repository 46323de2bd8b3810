#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QObject;

namespace vesk {

class AppState;

// What a Tier C screenshot is taken of: a QML page in a real window of
// `size` and the chosen palette, with `state` installed for the page.
struct PageShot {
    QUrl url;
    QVariantMap properties;
    AppState* state = nullptr;
    bool dark = false;
    QSize size{520, 900};
    // Asked until it holds (up to ten seconds) before the grab; none: at once.
    std::function<bool(QObject* root)> ready;
};

// The page grabbed once it is ready and has settled, saved as
// `<folder>/<name>-light.png` or `-dark.png`; a null image when the page
// does not load, is not exposed, never gets ready or cannot be saved.
[[nodiscard]] QImage shootPage(const PageShot& shot, const QString& folder, const QString& name);

} // namespace vesk
