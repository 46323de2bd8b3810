#include "tests/tools/sandbox/xvfb/accessibility_tree.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSet>

#include <sstream>
#include <utility>

namespace vesk::test {
namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr int kCallMillis = 5000;
constexpr int kMaxNodes = 6000;
// AT-SPI's state bits.
constexpr int kStateChecked = 4;
constexpr int kStateFocused = 12;
constexpr int kStateShowing = 25;

using ObjectRef = std::pair<QString, QString>; // bus name, path

QDBusMessage call(const QDBusConnection& bus, const ObjectRef& object, const QString& interface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(object.first, object.second, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallMillis);
}

QList<ObjectRef> children(const QDBusConnection& bus, const ObjectRef& object)
{
    QList<ObjectRef> found;
    const QDBusMessage reply = call(bus, object, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return found;
    }
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        found.append({service, path.path()});
    }
    list.endArray();
    return found;
}

QString stringProperty(const QDBusConnection& bus, const ObjectRef& object, const QString& name)
{
    const QDBusMessage reply = call(bus, object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {kAccessible, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

QList<uint> states(const QDBusConnection& bus, const ObjectRef& object)
{
    QList<uint> words;
    const QDBusMessage reply = call(bus, object, kAccessible, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return words;
    }
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        uint word = 0;
        list >> word;
        words.append(word);
    }
    list.endArray();
    return words;
}

bool hasState(const QList<uint>& words, int bit)
{
    const qsizetype word = bit / 32;
    return word < words.size() && (words[word] >> (bit % 32)) & 1U;
}

QRect extents(const QDBusConnection& bus, const ObjectRef& object)
{
    const QDBusMessage reply = call(bus, object, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                                    {QVariant::fromValue(uint(0))});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    return {x, y, width, height};
}

} // namespace

AccessibilityTree::AccessibilityTree(QString sessionBusAddress) : m_sessionAddress(std::move(sessionBusAddress)) {}

AccessibilityTree::~AccessibilityTree()
{
    if (m_connected) {
        QDBusConnection::disconnectFromBus(m_busName);
    }
    if (!m_sessionName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_sessionName);
    }
}

bool AccessibilityTree::connect()
{
    if (m_connected) {
        return true;
    }
    static int serial = 0;
    m_sessionName = QStringLiteral("vesk-test-session-%1").arg(++serial);
    const QDBusConnection session = QDBusConnection::connectToBus(m_sessionAddress, m_sessionName);
    if (!session.isConnected()) {
        m_error = QStringLiteral("no session bus at ") + m_sessionAddress;
        return false;
    }
    // The session bus starts the accessibility bus on this first ask.
    const QDBusMessage reply = call(session, {QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus")},
                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_error = QStringLiteral("no accessibility bus: ") + reply.errorMessage();
        return false;
    }
    m_busName = QStringLiteral("vesk-test-a11y-%1").arg(serial);
    const QDBusConnection bus = QDBusConnection::connectToBus(reply.arguments().constFirst().toString(), m_busName);
    if (!bus.isConnected()) {
        m_error = QStringLiteral("the accessibility bus refused the connection");
        QDBusConnection::disconnectFromBus(m_busName);
        return false;
    }
    m_connected = true;
    return true;
}

QList<AccessibleNode> AccessibilityTree::shownNodes()
{
    QList<AccessibleNode> nodes;
    if (!connect()) {
        return nodes;
    }
    const QDBusConnection bus(m_busName);
    QList<ObjectRef> pending = children(bus, {QStringLiteral("org.a11y.atspi.Registry"), kRootPath});
    if (pending.isEmpty()) {
        m_error = QStringLiteral("no program has registered with the accessibility registry");
        return nodes;
    }
    QSet<QString> seen;
    int visited = 0;
    while (!pending.isEmpty() && ++visited < kMaxNodes) {
        const ObjectRef object = pending.takeFirst();
        if (!object.second.startsWith(QStringLiteral("/org/a11y/atspi/accessible"))
            || object.second == QStringLiteral("/org/a11y/atspi/accessible/null")) {
            continue;
        }
        const QString key = object.first + object.second;
        if (seen.contains(key)) {
            continue;
        }
        seen.insert(key);
        const bool applicationRoot = object.second == kRootPath;
        const QList<uint> words = states(bus, object);
        if (!applicationRoot && !hasState(words, kStateShowing)) {
            continue;
        }
        if (!applicationRoot) {
            AccessibleNode node;
            node.name = stringProperty(bus, object, QStringLiteral("Name"));
            node.description = stringProperty(bus, object, QStringLiteral("Description"));
            const QDBusMessage role = call(bus, object, kAccessible, QStringLiteral("GetRoleName"));
            if (role.type() == QDBusMessage::ReplyMessage && !role.arguments().isEmpty()) {
                node.role = role.arguments().constFirst().toString();
            }
            node.extents = extents(bus, object);
            node.checked = hasState(words, kStateChecked);
            node.focused = hasState(words, kStateFocused);
            nodes.append(node);
        }
        pending.append(children(bus, object));
    }
    m_error.clear();
    return nodes;
}

const AccessibleNode* findNode(const QList<AccessibleNode>& nodes, const QString& name, const QString& role)
{
    for (const AccessibleNode& node : nodes) {
        if (node.name == name && (role.isEmpty() || node.role == role)) {
            return &node;
        }
    }
    return nullptr;
}

std::string describe(const QList<AccessibleNode>& nodes)
{
    std::ostringstream text;
    for (const AccessibleNode& node : nodes) {
        text << "  [" << node.role.toStdString() << "] \"" << node.name.toStdString() << "\"";
        if (!node.description.isEmpty()) {
            text << " (" << node.description.toStdString() << ")";
        }
        text << " at " << node.extents.x() << "," << node.extents.y() << "\n";
    }
    return text.str();
}

} // namespace vesk::test
