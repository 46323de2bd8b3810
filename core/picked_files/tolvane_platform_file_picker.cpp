#include "core/picked_files/tolvane_platform_file_picker.h"

#include "engine/platform_channel_error.h"

#include <QFileInfo>
#include <QVariantMap>

namespace vesk {

namespace {

struct MimeFilter {
    const char* mime;
    bool prefix;
    const char16_t* label;
    QStringList extensions;
};

const QList<MimeFilter>& mimeFilters()
{
    static const QList<MimeFilter> filters{
        {"image/", true, u"Изображения",
         {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
          QStringLiteral("gif"), QStringLiteral("heic")}},
        {"video/", true, u"Видео",
         {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("webm"),
          QStringLiteral("mkv")}},
        {"audio/", true, u"Аудио",
         {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("aac"),
          QStringLiteral("ogg"), QStringLiteral("flac")}},
        {"application/pdf", false, u"PDF", {QStringLiteral("pdf")}},
        {"text/csv", false, u"CSV", {QStringLiteral("csv")}},
    };
    return filters;
}

const MimeFilter* filterFor(const QString& mimeType)
{
    for (const MimeFilter& filter : mimeFilters()) {
        const QLatin1String mime(filter.mime);
        if (filter.prefix ? mimeType.startsWith(mime) : mimeType == mime) {
            return &filter;
        }
    }
    return nullptr;
}

} // namespace

FileOpenDialog::~FileOpenDialog() = default;

QString TolvanePlatformFilePicker::labelForMime(const QString& mimeType)
{
    const MimeFilter* filter = filterFor(mimeType);
    return filter ? QString::fromUtf16(filter->label) : QStringLiteral("Файлы");
}

QStringList TolvanePlatformFilePicker::extensionsForMime(const QString& mimeType)
{
    const MimeFilter* filter = filterFor(mimeType);
    return filter ? filter->extensions : QStringList();
}

qint64 TolvanePlatformFilePicker::capFor(qint64 maxBytes)
{
    return maxBytes <= 0 ? kMaxBytes : std::min(maxBytes, kMaxBytes);
}

QCoro::Task<std::optional<PlatformPickedFile>> TolvanePlatformFilePicker::pick(qint64 maxBytes, QString mimeType)
{
    const qint64 cap = capFor(maxBytes);
    auto opening = m_dialog.open(labelForMime(mimeType), extensionsForMime(mimeType));
    const std::optional<QString> chosen = co_await std::move(opening);
    if (!chosen) {
        co_return std::nullopt;
    }
    const QString path = chosen->trimmed();
    if (path.isEmpty()) {
        co_return std::nullopt;
    }
    const QFileInfo info(path);
    const qint64 size = info.size();
    if (size > cap) {
        throw PlatformChannelError(QStringLiteral("file_too_large"), QStringLiteral("Selected file exceeds the allowed size."),
                                   QVariantMap{{QStringLiteral("maxBytes"), cap}, {QStringLiteral("size"), size}});
    }
    QString name = info.fileName().trimmed();
    if (name.isEmpty()) {
        name = QStringLiteral("material");
    }
    co_return PlatformPickedFile{path, name, size};
}

} // namespace vesk
