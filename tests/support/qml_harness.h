#pragma once

#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQmlComponent;
class QQuickItem;
class QQuickWindow;

namespace vesk::test {

// The first item named objectName in the visual tree below and including
// root (routes and popups are visual children, not QObject children).
[[nodiscard]] QQuickItem* findVisualItem(QQuickItem* root, const QString& objectName);

// Loads one QML component offscreen into a window of fixed size, finds its
// items by objectName, clicks them with QTest and grabs the window. The
// engine imports from "qrc:/" and from the build's qml folder (VESK_QML_DIR).
class QmlHarness {
public:
    explicit QmlHarness(QSize windowSize = QSize(400, 800));
    ~QmlHarness();
    QmlHarness(const QmlHarness&) = delete;
    QmlHarness& operator=(const QmlHarness&) = delete;

    [[nodiscard]] QQmlEngine& engine() { return m_engine; }

    // False with errors() when the component does not load; the window is
    // shown and exposed when it does.
    bool load(const QUrl& url, const QVariantMap& initialProperties = {});
    bool loadText(const QByteArray& qml, const QVariantMap& initialProperties = {},
                  const QUrl& baseUrl = QUrl(QStringLiteral("qrc:/vesk/test/Inline.qml")));
    [[nodiscard]] QString errors() const { return m_errors; }

    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    [[nodiscard]] QObject* root() const { return m_root.get(); }

    // Searched through the QObject and the visual item trees, popups included.
    [[nodiscard]] QObject* findObject(const QString& objectName) const;
    [[nodiscard]] QQuickItem* findItem(const QString& objectName) const;

    // A left click at the item's centre; false when the item is missing,
    // hidden or outside the window.
    bool click(const QString& objectName);
    bool click(QQuickItem* item);

    // With the event loop running (so the scene is rendered).
    [[nodiscard]] QImage grab();

private:
    bool show(QQmlComponent& component, const QVariantMap& initialProperties);

    QSize m_size;
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
    std::unique_ptr<QQuickWindow> m_ownWindow;
    QPointer<QQuickWindow> m_window;
    QString m_errors;
};

} // namespace vesk::test
