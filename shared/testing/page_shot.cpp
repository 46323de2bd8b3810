#include "shared/testing/page_shot.h"

#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace vesk {

QImage shootPage(const PageShot& shot, const QString& folder, const QString& name)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    UiServices::forEngine(&engine)->theme().setDark(shot.dark);
    if (shot.state) {
        AppStateScope::install(engine, shot.state);
    }
    QQmlComponent component(&engine, shot.url);
    if (!component.isReady()) {
        qWarning().noquote() << component.errorString();
        return {};
    }
    std::unique_ptr<QObject> root(component.createWithInitialProperties(shot.properties));
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (!item) {
        return {};
    }
    QQuickWindow window;
    window.resize(shot.size);
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(shot.size));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) {
        return {};
    }
    if (shot.ready && !QTest::qWaitFor([&] { return shot.ready(root.get()); }, 10000)) {
        return {};
    }
    QTest::qWait(400);
    const QImage image = window.grabWindow();
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + (shot.dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
    if (!image.save(path)) {
        return {};
    }
    return image;
}

} // namespace vesk
