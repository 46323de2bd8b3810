#pragma once

#include <QExplicitlySharedDataPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vesk {

class JsonValue;
struct JsonArrayData;
struct JsonObjectData;
struct JsonStringData;

// Shared, copy-on-write list of values. An empty array holds no storage.
class JsonArray {
public:
    using const_iterator = const JsonValue*;

    JsonArray() noexcept;
    JsonArray(std::initializer_list<JsonValue> values);
    explicit JsonArray(std::vector<JsonValue> values);
    JsonArray(const JsonArray& other) noexcept;
    JsonArray(JsonArray&& other) noexcept;
    JsonArray& operator=(const JsonArray& other) noexcept;
    JsonArray& operator=(JsonArray&& other) noexcept;
    ~JsonArray();

    [[nodiscard]] qsizetype size() const noexcept;
    [[nodiscard]] bool isEmpty() const noexcept { return size() == 0; }
    // Both answer a null value out of range.
    [[nodiscard]] const JsonValue& at(qsizetype index) const noexcept;
    [[nodiscard]] const JsonValue& operator[](qsizetype index) const noexcept { return at(index); }

    void append(JsonValue value);

    [[nodiscard]] const_iterator begin() const noexcept;
    [[nodiscard]] const_iterator end() const noexcept;

    friend bool operator==(const JsonArray& a, const JsonArray& b);

private:
    void detach();

    QExplicitlySharedDataPointer<JsonArrayData> d;
};

// Shared, copy-on-write map that keeps its entries in insertion order. Above
// eight keys a hash index serves lookups, so hostile objects with many keys
// stay linear to build.
class JsonObject {
public:
    struct Entry;
    using const_iterator = const Entry*;

    JsonObject() noexcept;
    JsonObject(std::initializer_list<Entry> entries);
    JsonObject(const JsonObject& other) noexcept;
    JsonObject(JsonObject&& other) noexcept;
    JsonObject& operator=(const JsonObject& other) noexcept;
    JsonObject& operator=(JsonObject&& other) noexcept;
    ~JsonObject();

    [[nodiscard]] qsizetype size() const noexcept;
    [[nodiscard]] bool isEmpty() const noexcept { return size() == 0; }
    [[nodiscard]] bool contains(QStringView key) const noexcept { return find(key) != nullptr; }
    [[nodiscard]] const JsonValue* find(QStringView key) const noexcept;
    // A null value when the key is absent.
    [[nodiscard]] const JsonValue& value(QStringView key) const noexcept;
    [[nodiscard]] const JsonValue& operator[](QStringView key) const noexcept { return value(key); }

    // A key already present keeps its position and takes the new value.
    void insert(QString key, JsonValue value);
    void remove(QStringView key);

    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] const_iterator begin() const noexcept;
    [[nodiscard]] const_iterator end() const noexcept;

    // Same key set with equal values; the order of entries does not matter.
    friend bool operator==(const JsonObject& a, const JsonObject& b);

private:
    void detach();

    QExplicitlySharedDataPointer<JsonObjectData> d;
};

// Immutable JSON value. Integers and doubles stay distinct kinds (1 is not
// 1.0), so what was read can be written back in the same form.
class JsonValue {
public:
    enum class Type : std::uint8_t { Null, Bool, Int, Double, String, Array, Object };

    JsonValue() noexcept : m_type(Type::Null), m_int(0) {}
    JsonValue(std::nullptr_t) noexcept : JsonValue() {}
    JsonValue(bool value) noexcept : m_type(Type::Bool), m_bool(value) {}
    JsonValue(int value) noexcept : m_type(Type::Int), m_int(value) {}
    JsonValue(qint64 value) noexcept : m_type(Type::Int), m_int(value) {}
    JsonValue(double value) noexcept : m_type(Type::Double), m_double(value) {}
    JsonValue(QString value);
    JsonValue(JsonArray value) noexcept;
    JsonValue(JsonObject value) noexcept;
    // A literal would otherwise turn into a bool.
    JsonValue(const char*) = delete;
    template <typename T>
    JsonValue(const T*) = delete;

    JsonValue(const JsonValue& other) noexcept;
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    [[nodiscard]] Type type() const noexcept { return m_type; }
    [[nodiscard]] bool isNull() const noexcept { return m_type == Type::Null; }
    [[nodiscard]] bool isBool() const noexcept { return m_type == Type::Bool; }
    [[nodiscard]] bool isInt() const noexcept { return m_type == Type::Int; }
    [[nodiscard]] bool isDouble() const noexcept { return m_type == Type::Double; }
    [[nodiscard]] bool isNumber() const noexcept { return isInt() || isDouble(); }
    [[nodiscard]] bool isString() const noexcept { return m_type == Type::String; }
    [[nodiscard]] bool isArray() const noexcept { return m_type == Type::Array; }
    [[nodiscard]] bool isObject() const noexcept { return m_type == Type::Object; }

    [[nodiscard]] bool toBool(bool def = false) const noexcept { return isBool() ? m_bool : def; }
    [[nodiscard]] qint64 toInt(qint64 def = 0) const noexcept { return isInt() ? m_int : def; }
    [[nodiscard]] double toDouble(double def = 0) const noexcept;
    [[nodiscard]] QString toString(const QString& def = {}) const;
    // Empty ones when the value is of another type.
    [[nodiscard]] const JsonArray& toArray() const noexcept;
    [[nodiscard]] const JsonObject& toObject() const noexcept;

    // A null value when absent or when this is not an object (an array).
    [[nodiscard]] const JsonValue& operator[](QStringView key) const noexcept;
    [[nodiscard]] const JsonValue& operator[](qsizetype index) const noexcept;

    friend bool operator==(const JsonValue& a, const JsonValue& b);

    // The shared null answered for absent keys and indexes.
    [[nodiscard]] static const JsonValue& null() noexcept;

private:
    void release() noexcept;
    void copyFrom(const JsonValue& other) noexcept;
    void moveFrom(JsonValue&& other) noexcept;

    Type m_type;
    union {
        bool m_bool;
        qint64 m_int;
        double m_double;
        JsonStringData* m_string;
        JsonArray m_array;
        JsonObject m_object;
    };
};

struct JsonObject::Entry {
    QString key;
    JsonValue value;
};

} // namespace vesk
