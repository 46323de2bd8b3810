#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The entries of a full-screen viewer's actions menu: the download entry
// first when downloading is offered ("Скачать", or "Сохранение…" and
// disabled while a download runs), then the caller's actions in their
// order. Each entry is a map of "kind" ("download" or "action"), "index"
// (the action's position), "label", "icon", "enabled" and "objectName".
class FullscreenMediaMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasDownload READ hasDownload WRITE setHasDownload NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading WRITE setDownloading NOTIFY changed)
    Q_PROPERTY(QString downloadKey READ downloadKey WRITE setDownloadKey NOTIFY changed)
    // Maps with "icon" and "label".
    Q_PROPERTY(QVariantList actions READ actions WRITE setActions NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    static constexpr double kEntryHeight = 48;

    using QObject::QObject;

    [[nodiscard]] bool hasDownload() const { return m_hasDownload; }
    void setHasDownload(bool value);
    [[nodiscard]] bool downloading() const { return m_downloading; }
    void setDownloading(bool value);
    [[nodiscard]] QString downloadKey() const { return m_downloadKey; }
    void setDownloadKey(const QString& key);
    [[nodiscard]] QVariantList actions() const { return m_actions; }
    void setActions(const QVariantList& actions);
    [[nodiscard]] QVariantList entries() const;

Q_SIGNALS:
    void changed();

private:
    QVariantList m_actions;
    QString m_downloadKey;
    bool m_hasDownload = false;
    bool m_downloading = false;
};

} // namespace vesk
