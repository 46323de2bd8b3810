#include "plugins/secure_store/secret_service_key_keeper.h"

#include "plugins/secure_store/cancel_after.h"

#include <libsecret/secret.h>
#include <openssl/evp.h>

#include <memory>

namespace vesk::secure_store {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SchemaUnref {
    void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using CancellablePtr = std::unique_ptr<GCancellable, ObjectUnref>;
using BusPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using SchemaPtr = std::unique_ptr<SecretSchema, SchemaUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemsPtr = std::unique_ptr<GList, ItemListFree>;

// Collects a GError out-parameter.
class ErrorSlot {
public:
    [[nodiscard]] GError** out() { return &m_raw; }
    [[nodiscard]] bool isSet() const { return m_raw != nullptr; }
    [[nodiscard]] QString message(const CancelAfter& guard, const char* what) const
    {
        if (guard.fired()) {
            return QStringLiteral("The Secret Service did not answer in time (%1)").arg(QLatin1StringView(what));
        }
        return QStringLiteral("%1: %2").arg(QLatin1StringView(what), m_raw ? QString::fromUtf8(m_raw->message) : QString());
    }
    ~ErrorSlot()
    {
        if (m_raw) {
            g_error_free(m_raw);
        }
    }

private:
    GError* m_raw = nullptr;
};

SchemaPtr schema()
{
    return SchemaPtr(secret_schema_new(SecretServiceKeyKeeper::kSchemaName, SECRET_SCHEMA_NONE,
                                       SecretServiceKeyKeeper::kStoreAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING,
                                       nullptr));
}

AttributesPtr attributesFor(const SecretSchema* schema, const QString& storeId)
{
    const QByteArray id = storeId.toUtf8();
    return AttributesPtr(secret_attributes_build(schema, SecretServiceKeyKeeper::kStoreAttribute, id.constData(), nullptr));
}

// The session bus and the service on it. GIO ends the process when a
// shared bus connection closes unless told otherwise: a keyring that goes
// away must not take the program with it.
struct Connection {
    BusPtr bus;
    ServicePtr service;
};

Connection connect(GCancellable* cancellable, ErrorSlot& error)
{
    Connection connection;
    connection.bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, error.out()));
    if (!connection.bus) {
        return connection;
    }
    g_dbus_connection_set_exit_on_close(connection.bus.get(), FALSE);
    connection.service.reset(
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, error.out()));
    return connection;
}

SecureBytes keyFrom(SecretValue* value)
{
    gsize length = 0;
    const gchar* text = secret_value_get(value, &length);
    if (!text || length == 0 || length % 4 != 0 || length > 4096) {
        return {};
    }
    SecureBytes decoded(qsizetype(length / 4 * 3));
    const int written = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(text), int(length));
    if (written < 0) {
        return {};
    }
    qsizetype padding = 0;
    for (gsize i = length; i > 0 && text[i - 1] == '='; --i) {
        ++padding;
    }
    decoded.truncate(written - padding);
    return decoded;
}

KeyLookup unavailable(QString message)
{
    KeyLookup result;
    result.status = KeyLookup::Status::Unavailable;
    result.message = std::move(message);
    return result;
}

KeyLookup found(SecretValue* value)
{
    KeyLookup result;
    result.status = KeyLookup::Status::Found;
    result.key = keyFrom(value);
    return result;
}

} // namespace

SecretServiceKeyKeeper::SecretServiceKeyKeeper(SecretServiceOptions options) : m_options(options) {}

KeyLookup SecretServiceKeyKeeper::lookup(const QString& storeId)
{
    const SchemaPtr keySchema = schema();
    const AttributesPtr attributes = attributesFor(keySchema.get(), storeId);
    const CancellablePtr cancellable(g_cancellable_new());
    Connection connection;
    ItemsPtr items;
    {
        const CancelAfter guard(cancellable.get(), m_options.callTimeout, &m_quit);
        ErrorSlot error;
        connection = connect(cancellable.get(), error);
        if (!connection.service) {
            return unavailable(error.message(guard, "connecting to the Secret Service"));
        }
        // Locked items are listed too, so "absent" really means absent.
        items.reset(secret_service_search_sync(connection.service.get(), keySchema.get(), attributes.get(),
                                               SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                                               cancellable.get(), error.out()));
        if (error.isSet()) {
            return unavailable(error.message(guard, "searching the Secret Service"));
        }
        if (!items) {
            KeyLookup absent;
            absent.status = KeyLookup::Status::Absent;
            return absent;
        }
        for (GList* node = items.get(); node; node = node->next) {
            auto* item = static_cast<SecretItem*>(node->data);
            if (!secret_item_get_locked(item)) {
                if (const ValuePtr value(secret_item_get_secret(item)); value) {
                    return found(value.get());
                }
            }
        }
    }
    {
        const CancellablePtr unlockCancellable(g_cancellable_new());
        const CancelAfter guard(unlockCancellable.get(), m_options.unlockTimeout, &m_quit);
        ErrorSlot error;
        GList* unlockedRaw = nullptr;
        secret_service_unlock_sync(connection.service.get(), items.get(), unlockCancellable.get(), &unlockedRaw,
                                   error.out());
        const ItemsPtr unlocked(unlockedRaw);
        if (error.isSet()) {
            return unavailable(error.message(guard, "unlocking the key"));
        }
        if (!unlocked) {
            return unavailable(QStringLiteral("The collection holding the key stays locked"));
        }
    }
    const CancellablePtr loadCancellable(g_cancellable_new());
    const CancelAfter guard(loadCancellable.get(), m_options.callTimeout, &m_quit);
    for (GList* node = items.get(); node; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        ErrorSlot error;
        if (secret_item_load_secret_sync(item, loadCancellable.get(), error.out())) {
            if (const ValuePtr value(secret_item_get_secret(item)); value) {
                return found(value.get());
            }
        } else if (guard.fired()) {
            return unavailable(error.message(guard, "loading the key"));
        }
    }
    return unavailable(QStringLiteral("The key could not be loaded from the Secret Service"));
}

QString SecretServiceKeyKeeper::store(const QString& storeId, const SecureBytes& key)
{
    const SchemaPtr keySchema = schema();
    const AttributesPtr attributes = attributesFor(keySchema.get(), storeId);
    SecureBytes text(4 * ((key.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(text.data(), key.data(), int(key.size()));
    const ValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(text.data()), length, "text/plain"));

    Connection connection;
    {
        const CancellablePtr cancellable(g_cancellable_new());
        const CancelAfter guard(cancellable.get(), m_options.callTimeout, &m_quit);
        ErrorSlot error;
        connection = connect(cancellable.get(), error);
        if (!connection.service) {
            return error.message(guard, "connecting to the Secret Service");
        }
    }
    const CancellablePtr cancellable(g_cancellable_new());
    // Writing into a locked collection asks the user to unlock it.
    const CancelAfter guard(cancellable.get(), m_options.unlockTimeout, &m_quit);
    ErrorSlot error;
    const bool stored = secret_service_store_sync(connection.service.get(), keySchema.get(), attributes.get(),
                                                  SECRET_COLLECTION_DEFAULT, "Vesk secure store key", value.get(),
                                                  cancellable.get(), error.out());
    if (!stored) {
        return error.message(guard, "storing the key in the Secret Service");
    }
    return {};
}

} // namespace vesk::secure_store
