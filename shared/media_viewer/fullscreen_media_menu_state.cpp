#include "shared/media_viewer/fullscreen_media_menu_state.h"

#include <QVariantMap>

namespace vesk {

void FullscreenMediaMenuState::setHasDownload(bool value)
{
    if (m_hasDownload != value) {
        m_hasDownload = value;
        Q_EMIT changed();
    }
}

void FullscreenMediaMenuState::setDownloading(bool value)
{
    if (m_downloading != value) {
        m_downloading = value;
        Q_EMIT changed();
    }
}

void FullscreenMediaMenuState::setDownloadKey(const QString& key)
{
    if (m_downloadKey != key) {
        m_downloadKey = key;
        Q_EMIT changed();
    }
}

void FullscreenMediaMenuState::setActions(const QVariantList& actions)
{
    if (m_actions != actions) {
        m_actions = actions;
        Q_EMIT changed();
    }
}

QVariantList FullscreenMediaMenuState::entries() const
{
    QVariantList out;
    if (m_hasDownload) {
        out << QVariantMap{
            {QStringLiteral("kind"), QStringLiteral("download")},
            {QStringLiteral("index"), -1},
            {QStringLiteral("label"), m_downloading ? QStringLiteral("Сохранение…") : QStringLiteral("Скачать")},
            {QStringLiteral("icon"), QStringLiteral("download")},
            {QStringLiteral("enabled"), !m_downloading},
            {QStringLiteral("objectName"), m_downloadKey},
        };
    }
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        const QVariantMap action = m_actions.at(i).toMap();
        out << QVariantMap{
            {QStringLiteral("kind"), QStringLiteral("action")},
            {QStringLiteral("index"), int(i)},
            {QStringLiteral("label"), action.value(QStringLiteral("label")).toString()},
            {QStringLiteral("icon"), action.value(QStringLiteral("icon")).toString()},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("objectName"), QString()},
        };
    }
    return out;
}

} // namespace vesk
