#include "core/storage/json_file_preferences_store.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/private_files.h"
#include "core/storage/storage_io_error.h"
#include "core/storage/storage_log.h"
#include "core/util/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace vesk {
namespace {

QString memberName(const QString& key)
{
    return JsonFilePreferencesStore::kKeyPrefix + key;
}

std::optional<PreferenceValue> preferenceOf(const JsonValue& stored)
{
    switch (stored.type()) {
    case JsonValue::Type::String:
        return PreferenceValue(std::in_place_type<QString>, stored.toString());
    case JsonValue::Type::Bool:
        return PreferenceValue(std::in_place_type<bool>, stored.toBool());
    case JsonValue::Type::Int:
        return PreferenceValue(std::in_place_type<qint64>, stored.toInt());
    case JsonValue::Type::Double:
        return PreferenceValue(std::in_place_type<double>, stored.toDouble());
    case JsonValue::Type::Array: {
        QStringList texts;
        texts.reserve(stored.toArray().size());
        for (const JsonValue& item : stored.toArray()) {
            if (!item.isString()) {
                return std::nullopt;
            }
            texts.append(item.toString());
        }
        return PreferenceValue(std::in_place_type<QStringList>, std::move(texts));
    }
    case JsonValue::Type::Null:
    case JsonValue::Type::Object:
        break;
    }
    return std::nullopt;
}

std::optional<JsonValue> jsonOf(const PreferenceValue& value)
{
    return std::visit(
        [](const auto& held) -> std::optional<JsonValue> {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, QStringList>) {
                JsonArray texts;
                for (const QString& text : held) {
                    texts.append(JsonValue(text));
                }
                return JsonValue(std::move(texts));
            } else if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(held)) {
                    return std::nullopt;
                }
                return JsonValue(held);
            } else {
                return JsonValue(held);
            }
        },
        value);
}

QByteArray readExisting(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StorageIoError(QStringLiteral("Cannot open the preferences file: ") + file.errorString(), filePath);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw StorageIoError(QStringLiteral("Cannot read the preferences file: ") + file.errorString(), filePath);
    }
    return bytes;
}

} // namespace

QString JsonFilePreferencesStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString JsonFilePreferencesStore::filePathIn(const QString& folder)
{
    return folder + QLatin1Char('/') + kFileName;
}

std::shared_ptr<JsonFilePreferencesStore> JsonFilePreferencesStore::open(const QString& filePath)
{
    return open(filePath, SystemClock::system());
}

std::shared_ptr<JsonFilePreferencesStore> JsonFilePreferencesStore::open(const QString& filePath, const Clock& clock)
{
    const QFileInfo info(filePath);
    if (!info.exists()) {
        return std::shared_ptr<JsonFilePreferencesStore>(new JsonFilePreferencesStore(filePath, {}, {}));
    }
    const QByteArray bytes = readExisting(filePath);
    if (std::optional<JsonValue> parsed = tryParseJson(bytes); parsed && parsed->isObject()) {
        return std::shared_ptr<JsonFilePreferencesStore>(
            new JsonFilePreferencesStore(filePath, parsed->toObject(), {}));
    }
    const QString aside = filePath + kCorruptSuffix + QString::number(clock.now().micros());
    if (!QFile::rename(filePath, aside)) {
        throw StorageIoError(QStringLiteral("Cannot set the damaged preferences file aside"), filePath);
    }
    qCWarning(lcStorage).noquote() << "The preferences file was damaged and was set aside as" << aside;
    return std::shared_ptr<JsonFilePreferencesStore>(new JsonFilePreferencesStore(filePath, {}, aside));
}

JsonFilePreferencesStore::JsonFilePreferencesStore(QString filePath, JsonObject members, QString setAsidePath)
    : m_filePath(std::move(filePath)), m_members(std::move(members)), m_setAsidePath(std::move(setAsidePath))
{
}

std::optional<PreferenceValue> JsonFilePreferencesStore::value(const QString& key) const
{
    const JsonValue* stored = m_members.find(memberName(key));
    return stored ? preferenceOf(*stored) : std::nullopt;
}

QStringList JsonFilePreferencesStore::keys() const
{
    QStringList result;
    for (const JsonObject::Entry& entry : m_members) {
        if (entry.key.startsWith(kKeyPrefix) && preferenceOf(entry.value)) {
            result.append(entry.key.mid(kKeyPrefix.size()));
        }
    }
    return result;
}

bool JsonFilePreferencesStore::setValue(const QString& key, PreferenceValue value)
{
    std::optional<JsonValue> stored = jsonOf(value);
    if (!stored) {
        return false;
    }
    const QString name = memberName(key);
    if (const JsonValue* current = m_members.find(name); current && *current == *stored) {
        return true;
    }
    JsonObject next = m_members;
    next.insert(name, std::move(*stored));
    return save(next);
}

bool JsonFilePreferencesStore::remove(const QString& key)
{
    const QString name = memberName(key);
    if (!m_members.contains(name)) {
        return true;
    }
    JsonObject next = m_members;
    next.remove(name);
    return save(next);
}

bool JsonFilePreferencesStore::save(const JsonObject& members)
{
    QString error;
    const bool saved = ensurePrivateFolder(QFileInfo(m_filePath).absolutePath(), &error)
        && writeFileAtomically(m_filePath, writeJson(JsonValue(members)), &error);
    if (!saved) {
        // The key may say whose data it is; the value is never logged.
        qCWarning(lcStorage).noquote() << "The preferences file was not saved:" << error;
        return false;
    }
    m_members = members;
    return true;
}

} // namespace vesk
