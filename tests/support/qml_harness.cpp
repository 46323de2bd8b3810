#include "tests/support/qml_harness.h"

#include "tests/support/wait_until.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace vesk::test {
namespace {

QObject* findIn(QObject* object, const QString& name, QSet<QObject*>& seen)
{
    if (object == nullptr || seen.contains(object)) {
        return nullptr;
    }
    seen.insert(object);
    if (object->objectName() == name) {
        return object;
    }
    for (QObject* child : object->children()) {
        if (QObject* found = findIn(child, name, seen)) {
            return found;
        }
    }
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            if (QObject* found = findIn(child, name, seen)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

QQuickItem* findVisualItem(QQuickItem* root, const QString& objectName)
{
    if (root == nullptr) {
        return nullptr;
    }
    if (root->objectName() == objectName) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findVisualItem(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

QmlHarness::QmlHarness(QSize windowSize) : m_size(windowSize)
{
    // On 6.4 the resource root is not an import path by itself.
    m_engine.addImportPath(QStringLiteral("qrc:/"));
    if (const QString dir = qEnvironmentVariable("VESK_QML_DIR"); !dir.isEmpty()) {
        m_engine.addImportPath(dir);
    }
}

QmlHarness::~QmlHarness()
{
    // The root goes before the window that draws it.
    m_root.reset();
    m_ownWindow.reset();
}

bool QmlHarness::load(const QUrl& url, const QVariantMap& initialProperties)
{
    QQmlComponent component(&m_engine, url);
    return show(component, initialProperties);
}

bool QmlHarness::loadText(const QByteArray& qml, const QVariantMap& initialProperties, const QUrl& baseUrl)
{
    QQmlComponent component(&m_engine);
    component.setData(qml, baseUrl);
    return show(component, initialProperties);
}

bool QmlHarness::show(QQmlComponent& component, const QVariantMap& initialProperties)
{
    m_errors.clear();
    m_root.reset();
    m_ownWindow.reset();
    if (component.isLoading()) {
        waitUntil([&] { return !component.isLoading(); });
    }
    // 6.4 crashes in createWithInitialProperties on a component in error.
    if (!component.isReady()) {
        m_errors = component.errorString();
        return false;
    }
    m_root.reset(component.createWithInitialProperties(initialProperties));
    if (!m_root) {
        m_errors = component.errorString();
        return false;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(m_root.get())) {
        m_window = window;
    } else if (auto* item = qobject_cast<QQuickItem*>(m_root.get())) {
        m_ownWindow = std::make_unique<QQuickWindow>();
        m_window = m_ownWindow.get();
        item->setParentItem(m_window->contentItem());
        if (item->width() <= 0 || item->height() <= 0) {
            item->setSize(m_size);
        }
    } else {
        m_errors = QStringLiteral("the root is neither an Item nor a Window");
        return false;
    }
    m_window->setGeometry(0, 0, m_size.width(), m_size.height());
    m_window->setMinimumSize(m_size);
    m_window->setMaximumSize(m_size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window)) {
        m_errors = QStringLiteral("the window was not exposed");
        return false;
    }
    return true;
}

QObject* QmlHarness::findObject(const QString& objectName) const
{
    QSet<QObject*> seen;
    if (QObject* found = findIn(m_root.get(), objectName, seen)) {
        return found;
    }
    return m_window ? findIn(m_window->contentItem(), objectName, seen) : nullptr;
}

QQuickItem* QmlHarness::findItem(const QString& objectName) const
{
    return qobject_cast<QQuickItem*>(findObject(objectName));
}

bool QmlHarness::click(const QString& objectName)
{
    return click(findItem(objectName));
}

bool QmlHarness::click(QQuickItem* item)
{
    if (item == nullptr || m_window == nullptr || !item->isVisible() || item->window() != m_window) {
        return false;
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(QPointF(0, 0), QSizeF(m_window->size())).contains(centre)) {
        return false;
    }
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

QImage QmlHarness::grab()
{
    if (m_window == nullptr) {
        return {};
    }
    QCoreApplication::processEvents();
    return m_window->grabWindow();
}

} // namespace vesk::test
