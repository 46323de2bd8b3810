#include "desktop/gnome_proxy_settings.h"

#include <QFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

#ifdef VESK_HAVE_GIO
#include <gio/gio.h>
#endif

namespace vesk {

struct GnomeProxySettings::State {
    QMutex mutex;
    QVariantMap snapshot;
    QFuture<void> running;
};

namespace {

constexpr const char* kSchema = "org.gnome.system.proxy";

// A host the manual-proxy grammar can carry: no separators, no "=".
bool usableHost(const QString& host)
{
    if (host.isEmpty()) {
        return false;
    }
    for (const QChar c : host) {
        if (c.isSpace() || c == u';' || c == u'=' || c == u'@' || c == u'/' || c.unicode() < 0x20) {
            return false;
        }
    }
    return true;
}

QString proxyItem(const QString& scheme, const QString& rawHost, int port)
{
    const QString host = rawHost.trimmed();
    if (!usableHost(host) || port < 1 || port > 65535) {
        return QString();
    }
    const bool bareIpv6 = host.contains(u':') && !host.startsWith(u'[');
    return scheme + u'=' + (bareIpv6 ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

#ifdef VESK_HAVE_GIO
QString stringKey(GSettings* settings, const char* key)
{
    gchar* value = g_settings_get_string(settings, key);
    QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

GnomeProxyValues readValues(GSettingsSchema* schema)
{
    GnomeProxyValues values;
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    values.mode = stringKey(settings, "mode");
    gchar** hosts = g_settings_get_strv(settings, "ignore-hosts");
    for (gchar** host = hosts; host && *host; ++host) {
        values.ignoreHosts.append(QString::fromUtf8(*host));
    }
    g_strfreev(hosts);
    GSettings* http = g_settings_get_child(settings, "http");
    values.httpHost = stringKey(http, "host");
    values.httpPort = g_settings_get_int(http, "port");
    g_object_unref(http);
    GSettings* https = g_settings_get_child(settings, "https");
    values.httpsHost = stringKey(https, "host");
    values.httpsPort = g_settings_get_int(https, "port");
    g_object_unref(https);
    g_object_unref(settings);
    return values;
}
#endif

} // namespace

QVariantMap GnomeProxySettings::mapFor(const GnomeProxyValues& values)
{
    QVariantMap map;
    if (values.mode != u"manual") {
        return map;
    }
    QStringList items;
    for (const QString& item : {proxyItem(QStringLiteral("http"), values.httpHost, values.httpPort),
                                proxyItem(QStringLiteral("https"), values.httpsHost, values.httpsPort)}) {
        if (!item.isEmpty()) {
            items.append(item);
        }
    }
    if (!items.isEmpty()) {
        map.insert(QStringLiteral("proxy"), items.join(u';'));
    }
    QStringList bypass;
    for (const QString& raw : values.ignoreHosts) {
        const QString entry = raw.trimmed();
        if (!entry.isEmpty()) {
            bypass.append(entry);
        }
    }
    if (!bypass.isEmpty()) {
        map.insert(QStringLiteral("bypass"), bypass.join(u';'));
    }
    return map;
}

QVariantMap GnomeProxySettings::readNow()
{
#ifdef VESK_HAVE_GIO
    // Looked up first: GSettings aborts the process for a schema that is
    // not installed.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) {
        return {};
    }
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema) {
        return {};
    }
    QVariantMap map;
    if (g_settings_schema_has_key(schema, "mode") && g_settings_schema_has_key(schema, "ignore-hosts")) {
        map = mapFor(readValues(schema));
    }
    g_settings_schema_unref(schema);
    return map;
#else
    return {};
#endif
}

GnomeProxySettings::GnomeProxySettings() : m_state(std::make_shared<State>())
{
    startRead();
}

GnomeProxySettings::~GnomeProxySettings() = default;

void GnomeProxySettings::startRead()
{
    const QMutexLocker lock(&m_state->mutex);
    if (m_state->running.isValid() && !m_state->running.isFinished()) {
        return;
    }
    std::weak_ptr<State> weak = m_state;
    m_state->running = QtConcurrent::run([weak] {
        QVariantMap reading = readNow();
        if (const auto state = weak.lock()) {
            const QMutexLocker lock(&state->mutex);
            state->snapshot = std::move(reading);
        }
    });
}

QVariantMap GnomeProxySettings::current()
{
    QVariantMap snapshot;
    {
        const QMutexLocker lock(&m_state->mutex);
        snapshot = m_state->snapshot;
    }
    startRead();
    return snapshot;
}

void GnomeProxySettings::waitForRead() const
{
    QFuture<void> running;
    {
        const QMutexLocker lock(&m_state->mutex);
        running = m_state->running;
    }
    running.waitForFinished();
}

} // namespace vesk
