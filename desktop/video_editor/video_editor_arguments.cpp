#include "desktop/video_editor/video_editor_arguments.h"

#include "desktop/video_editor/video_editor_paths.h"

#include <QList>

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk::video_editor {
namespace {

constexpr qsizetype kMaxRequestId = 128;
constexpr qsizetype kMinSegments = 2;
constexpr qsizetype kMaxSegments = 64;
constexpr double kMaxThumbnails = 24;


bool isRequestIdCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'_'
        || u == u':' || u == u'-';
}

// A channel number: double, int or 64-bit integer, as a double.
std::optional<double> numberOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::Int:
        return double(value.toInt());
    case QMetaType::LongLong:
        return double(value.toLongLong());
    default:
        return std::nullopt;
    }
}

// A string that passes the local path rule; any other value counts as an
// empty path.
std::optional<QString> localPathOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    QString path = value.toString();
    if (!isLocalAbsolutePath(path)) {
        return std::nullopt;
    }
    return path;
}

// The elements of a list value (the codec's typed number lists count as
// lists of numbers); none for anything else.
std::optional<QVariantList> listOf(const QVariant& value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QVariantList>()) {
        return value.toList();
    }
    // A typed number list is only sized: its elements are never paths.
    qsizetype typedSize = -1;
    if (type == QMetaType::fromType<QList<qint32>>()) {
        typedSize = value.value<QList<qint32>>().size();
    } else if (type == QMetaType::fromType<QList<qint64>>()) {
        typedSize = value.value<QList<qint64>>().size();
    } else if (type == QMetaType::fromType<QList<double>>()) {
        typedSize = value.value<QList<double>>().size();
    }
    if (typedSize >= 0) {
        return QVariantList(std::min(typedSize, kMaxSegments + 1));
    }
    return std::nullopt;
}

std::optional<ArgumentRefusal> readSegments(JobKind kind, const QVariantMap& map, const QString& inputPath,
                                            QStringList& segments)
{
    const auto found = map.constFind(QStringLiteral("inputPaths"));
    if (found == map.cend()) {
        return std::nullopt;
    }
    const std::optional<QVariantList> list = kind == JobKind::Export ? listOf(*found) : std::nullopt;
    if (!list || list->size() < kMinSegments || list->size() > kMaxSegments) {
        return ArgumentRefusal{argument_messages::kSegmentCount};
    }
    for (const QVariant& element : *list) {
        std::optional<QString> path = localPathOf(element);
        if (!path) {
            return ArgumentRefusal{argument_messages::kSegmentPath};
        }
        segments.append(std::move(*path));
    }
    if (!samePath(segments.front(), inputPath)) {
        return ArgumentRefusal{argument_messages::kSegmentMismatch};
    }
    return std::nullopt;
}

bool readOptions(const QVariantMap& map, EditOptions& options)
{
    for (const char* key : kNumericOptionKeys) {
        const auto found = map.constFind(QLatin1StringView(key));
        if (found == map.cend()) {
            continue;
        }
        const std::optional<double> number = numberOf(*found);
        if (!number || !std::isfinite(*number)) {
            return false;
        }
        options.values.emplace(key, *number);
    }
    // In the order of kFlagOptionKeys.
    const std::array<bool*, kFlagOptionKeys.size()> flags{&options.mute, &options.flipX, &options.flipY,
                                                          &options.videoNote};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const auto found = map.constFind(QLatin1StringView(kFlagOptionKeys[i]));
        if (found == map.cend()) {
            continue;
        }
        if (found->typeId() != QMetaType::Bool) {
            return false;
        }
        *flags[i] = found->toBool();
    }
    return true;
}

std::optional<std::uint32_t> readCount(const QVariantMap& map)
{
    const auto found = map.constFind(QStringLiteral("count"));
    if (found == map.cend()) {
        return 12;
    }
    const std::optional<double> count = numberOf(*found);
    if (!count || !std::isfinite(*count) || std::trunc(*count) != *count || *count < 1 || *count > kMaxThumbnails) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*count);
}

} // namespace

std::optional<QString> requestIdOf(const QVariant& argument)
{
    if (argument.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = argument.toMap();
    const auto found = map.constFind(QStringLiteral("requestId"));
    if (found == map.cend() || found->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    QString id = found->toString();
    if (id.isEmpty() || id.size() > kMaxRequestId || !std::all_of(id.cbegin(), id.cend(), isRequestIdCharacter)) {
        return std::nullopt;
    }
    return id;
}

std::variant<JobArguments, ArgumentRefusal> readJobArguments(JobKind kind, const QVariantMap& map)
{
    JobArguments arguments;
    std::optional<QString> inputPath = localPathOf(map.value(QStringLiteral("inputPath")));
    if (!inputPath) {
        return ArgumentRefusal{argument_messages::kInputPath};
    }
    arguments.inputPath = std::move(*inputPath);
    if (const std::optional<ArgumentRefusal> refusal = readSegments(kind, map, arguments.inputPath, arguments.inputPaths)) {
        return *refusal;
    }
    if (!readOptions(map, arguments.options)) {
        return ArgumentRefusal{argument_messages::kOptions};
    }
    const std::optional<std::uint32_t> count = readCount(map);
    if (!count) {
        return ArgumentRefusal{argument_messages::kCount};
    }
    arguments.thumbnailCount = *count;
    return arguments;
}

} // namespace vesk::video_editor
