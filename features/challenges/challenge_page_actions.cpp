#include "features/challenges/challenge_page_actions.h"

#include "shared/navigation/screen_navigator.h"
#include "shared/navigation/ui_host.h"
#include "shared/snack/app_snack_bars.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vesk {

namespace {

QCoro::Task<void> openIgnoringAnswer(TolvaneLinkLauncher launcher, QString url)
{
    auto opening = launcher.open(url);
    co_await std::move(opening);
}

} // namespace

ChallengePageActions::ChallengePageActions()
    : m_copier([](const QString& text) { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); })
{
}

void ChallengePageActions::openBadge(const QObject* owner, const QString& url) const
{
    if (url.isEmpty()) {
        return;
    }
    spawnScreenTask(owner, nullptr, openIgnoringAnswer(m_launcher, url));
}

void ChallengePageActions::copyText(const QString& text, UiHost* host) const
{
    m_copier(text);
    if (AppSnackBars* bars = host ? host->snackBars() : nullptr) {
        bars->showAppSnackBar(SnackBarRequest{.kind = SnackBarKind::Information, .text = QStringLiteral("Текст скопирован")});
    }
}

} // namespace vesk
