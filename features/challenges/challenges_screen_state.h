#pragma once

#include "core/challenges/creator_challenge_item.h"
#include "shared/navigation/screen_navigator.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;

// The challenge list: the challenges with the viewer's submissions and
// completions, one mission card each. Loads start at the first insertion,
// on pull-to-refresh, retry and refresh, and whenever a detail screen
// returns; they are not merged, but each carries a generation and only the
// newest applies its answer or failure (an older, slower answer never
// overwrites a newer list). A failed first load shows `error`; a failed
// reload keeps the list and shows `staleNotice`. Late answers for a closed
// screen or another account are dropped.
class ChallengesScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString staleNotice READ staleNotice NOTIFY changed)
    Q_PROPERTY(int challengeCount READ challengeCount NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    static constexpr QStringView kPath = u"/social/creator/challenges/";

    explicit ChallengesScreenState(QObject* parent = nullptr);
    ~ChallengesScreenState() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QObject* navigator() const { return m_navigator.object(); }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_navigator.setHost(host); }

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString staleNotice() const { return m_staleNotice; }
    [[nodiscard]] int challengeCount() const { return int(m_challenges.size()); }
    [[nodiscard]] const std::vector<CreatorChallengeItem>& challenges() const { return m_challenges; }
    [[nodiscard]] const std::vector<CreatorChallengeSubmission>& submissions() const { return m_submissions; }
    // One mission-card model per challenge, in order.
    [[nodiscard]] QVariantList cards() const;

    // Completes when this load is over (applied or superseded).
    [[nodiscard]] QCoro::Task<void> load();
    // The first load; later calls do nothing (QML calls it itself).
    void start();
    Q_INVOKABLE void reload();
    // The detail screen of the challenge; the list reloads when it returns.
    Q_INVOKABLE void open(const QString& challengeId);
    [[nodiscard]] QCoro::Task<void> openChallenge(QString challengeId);

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] AppState* state() const;
    void showChallenges(std::vector<CreatorChallengeItem> challenges);

    QPointer<AppState> m_appState;
    ScreenNavigator m_navigator;
    std::vector<CreatorChallengeItem> m_challenges;
    std::vector<CreatorChallengeSubmission> m_submissions;
    bool m_loading = true;
    QString m_error;
    QString m_staleNotice;
    quint64 m_generation = 0;
    bool m_started = false;
};

} // namespace vesk
