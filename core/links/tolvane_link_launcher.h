#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vesk {

// The one opener of external links: only what normalizeExternalContentLink
// accepts reaches the system launcher.
class TolvaneLinkLauncher {
public:
    enum class ShareOutcome { shared, dismissed, unavailable, failed };

    // The system URL launcher: true when it opened the URL.
    using UrlOpener = std::function<bool(const QUrl&)>;
    // The system share sheet; no title when the title is absent.
    using ShareSheet = std::function<ShareOutcome(const QString& text, const std::optional<QString>& title)>;

    // QDesktopServices for opening; this desktop has no share sheet.
    TolvaneLinkLauncher();
    TolvaneLinkLauncher(UrlOpener opener, ShareSheet shareSheet);

    // True only when the system opened the normalised link.
    [[nodiscard]] QCoro::Task<bool> open(QString link) const;
    // False when sharing is unavailable or failed; true when shared or
    // dismissed.
    [[nodiscard]] QCoro::Task<bool> share(QString link, QString title) const;

private:
    UrlOpener m_opener;
    ShareSheet m_shareSheet;
};

} // namespace vesk
