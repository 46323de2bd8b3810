#include "core/links/tolvane_link_launcher.h"

#include "core/links/web_links.h"

#include <QDesktopServices>

namespace vesk {

TolvaneLinkLauncher::TolvaneLinkLauncher()
    : TolvaneLinkLauncher([](const QUrl& url) { return QDesktopServices::openUrl(url); },
                          [](const QString&, const std::optional<QString>&) { return ShareOutcome::unavailable; })
{
}

TolvaneLinkLauncher::TolvaneLinkLauncher(UrlOpener opener, ShareSheet shareSheet)
    : m_opener(std::move(opener)), m_shareSheet(std::move(shareSheet))
{
}

QCoro::Task<bool> TolvaneLinkLauncher::open(QString link) const
{
    const std::optional<QString> normalized = links::normalizeExternalContentLink(link);
    if (!normalized || !m_opener) {
        co_return false;
    }
    try {
        const QUrl url(*normalized, QUrl::StrictMode);
        co_return url.isValid() && m_opener(url);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> TolvaneLinkLauncher::share(QString link, QString title) const
{
    if (!m_shareSheet) {
        co_return false;
    }
    const QString trimmed = title.trimmed();
    const std::optional<QString> sheetTitle = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    try {
        const ShareOutcome outcome = m_shareSheet(link, sheetTitle);
        co_return outcome == ShareOutcome::shared || outcome == ShareOutcome::dismissed;
    } catch (...) {
        co_return false;
    }
}

} // namespace vesk
