#pragma once

#include "core/links/tolvane_link_launcher.h"
#include "shared/navigation/screen_navigator.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vesk {

// A block's text in pieces of at most about 4000 characters, cut only
// inside plain text (at a blank where one is near): one text item per piece
// keeps a hostile megabyte paragraph from freezing the layout.
[[nodiscard]] QStringList displayPieces(const QString& text);

// Whether text holds a run of more than 120 characters without a blank,
// which the views then wrap anywhere instead of at word boundaries.
[[nodiscard]] bool hasLongUnbrokenRun(QStringView text);

// A legal document body as the column of blocks QML draws, each with its
// kind, texts and look (sizes, weights, spacing), rebuilt whenever the text
// changes; and the body's one link action: only a public https page goes to
// the link launcher, and a launch that fails shows a snack bar while the
// body still stands.
class LegalMarkdownBodyState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)
    Q_PROPERTY(int blockCount READ blockCount NOTIFY changed)

public:
    explicit LegalMarkdownBodyState(QObject* parent = nullptr);
    ~LegalMarkdownBodyState() override;

    [[nodiscard]] QString markdown() const { return m_markdown; }
    void setMarkdown(const QString& markdown);
    [[nodiscard]] QObject* navigator() const { return m_navigator; }
    void setNavigator(QObject* navigator);
    [[nodiscard]] QVariantList blocks() const { return m_blocks; }
    [[nodiscard]] int blockCount() const { return int(m_blocks.size()); }

    // Tests hand their own launcher and navigator.
    void setLinkLauncher(TolvaneLinkLauncher launcher) { m_launcher = std::move(launcher); }
    void setUiHost(UiHost* host) { m_host = host; }

    Q_INVOKABLE void open(const QString& url);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<void> openLink(QString url);

    QString m_markdown;
    QPointer<QObject> m_navigator;
    UiHost* m_host = nullptr;
    QVariantList m_blocks;
    TolvaneLinkLauncher m_launcher;
};

} // namespace vesk
