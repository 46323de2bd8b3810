#pragma once

#include "core/state/app_account_boundary.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AppState;
class FrameClock;
class PostItem;

// One row of a feed list: its identity and whatever the screen shows.
struct FeedRowEntry {
    QString key;
    QVariant value;
};

// A feed's rows in display order. Two lists with the same revision are
// the same list; a screen takes a new revision for every new list.
struct FeedRows {
    quint64 revision = 0;
    QList<FeedRowEntry> entries;
};

// The image that stands for a post in a feed: empty for a post locked for
// the viewer and, unless asked, for mature content; else the first
// non-blank poster (of video items) or image (of the others), or without
// media items the first media URL, else the main one.
[[nodiscard]] QString feedLeadImage(const PostItem& post, bool includeMature = false);

// Decodes a warmed public file into the views' decoded images, as long as
// its owner (the view asking) still exists.
struct FeedImageDecodeContext {
    QPointer<QObject> owner;
    std::function<QCoro::Task<void>(QString source, QString file)> decode;
};

// Warms one image into the cache it will be shown from: a scoped feed image
// into the account's feed-image store, trusted public media into the disk
// cache (and, with a decode context, the decoded images). Nothing while the
// app is locked; never fails.
[[nodiscard]] QCoro::Task<void> warmFeedImage(AppState& state, QString url,
                                              std::optional<FeedImageDecodeContext> decodeContext = std::nullopt);

// Warms the lead images of the rows just ahead of those being built, one at
// a time, at most 3 new per frame and 4 at the head of a new list, for one
// account; sources started within 15 s are not warmed again. Passes run
// after the frame. Event loop only; the state must outlive the lookahead.
class FeedImageLookahead {
public:
    using SourceOf = std::function<QString(const FeedRowEntry&)>;
    using Predicate = std::function<bool()>;
    // Stands in for warmFeedImage in tests that count warm-ups.
    using Warm = std::function<QCoro::Task<void>(AppState&, QString)>;

    static constexpr int kLookaheadRows = 7;
    static constexpr int kNewPerPass = 3;
    static constexpr int kPrimeRows = 9;
    static constexpr int kPrimeSources = 4;
    static constexpr qint64 kRecentMicros = 15'000'000;

    FeedImageLookahead(SourceOf sourceOf, Predicate enabled, Predicate lookingBack, FrameClock& frames, Warm warm = {});
    ~FeedImageLookahead();
    FeedImageLookahead(const FeedImageLookahead&) = delete;
    FeedImageLookahead& operator=(const FeedImageLookahead&) = delete;

    void rowBuilt(AppState& state, const FeedRows& rows, int index);
    void prime(AppState& state, const FeedRows& rows);

    [[nodiscard]] const QStringList& queue() const noexcept { return m_queue; }
    [[nodiscard]] const QStringList& primed() const noexcept { return m_primed; }
    [[nodiscard]] const QStringList& inFlight() const noexcept { return m_inFlight; }
    [[nodiscard]] bool isRecent(const QString& source) const { return m_recent.contains(source); }
    [[nodiscard]] bool passScheduled() const noexcept { return m_passScheduled; }

private:
    [[nodiscard]] bool gateOpen(const AppState& state) const;
    void refreshAccount(AppState& state);
    [[nodiscard]] bool accountCurrent() const;
    [[nodiscard]] QStringList sourcesOf(const AppState& state, const QList<FeedRowEntry>& rows) const;
    void pass();
    void drain();

    SourceOf m_sourceOf;
    Predicate m_enabled;
    Predicate m_lookingBack;
    FrameClock& m_frames;
    Warm m_warm;
    QObject m_context;
    QPointer<AppState> m_state;
    std::optional<AppAccountBoundary> m_account;
    std::optional<AppAccountBoundary> m_passAccount;
    QStringList m_inFlight;
    QHash<QString, qint64> m_recent;
    QStringList m_primed;
    QStringList m_queue;
    std::optional<FeedRows> m_pendingRows;
    int m_firstBuilt = 0;
    int m_lastBuilt = 0;
    bool m_passScheduled = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vesk
