#include "app/root_item_loader.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace vesk {

QQuickItem* loadRootItem(QQmlEngine& engine, QQuickWindow& window, const QUrl& url, QString* error)
{
    QQmlComponent component(&engine, url, QQmlComponent::PreferSynchronous);
    if (component.isLoading()) {
        *error = url.toString() + QStringLiteral(": the root must load synchronously");
        return nullptr;
    }
    if (component.isError()) {
        *error = component.errorString().trimmed();
        return nullptr;
    }
    std::unique_ptr<QObject> object(component.beginCreate(engine.rootContext()));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (!item) {
        if (object) {
            component.completeCreate();
        }
        *error = component.isError() ? component.errorString().trimmed()
                                     : url.toString() + QStringLiteral(": the root is not an Item");
        return nullptr;
    }
    // Parented before completion, so bindings on the parent hold from the start.
    item->setParentItem(window.contentItem());
    component.completeCreate();
    if (component.isError()) {
        *error = component.errorString().trimmed();
        return nullptr;
    }
    object.release()->setParent(window.contentItem());
    return item;
}

} // namespace vesk
