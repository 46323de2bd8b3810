#include "shared/poll/post_poll_card_state.h"

#include "shared/navigation/ui_host.h"
#include "shared/poll/poll_snapshot.h"
#include "shared/poll/post_poll_host.h"

#include "core/models/json_readers.h"
#include "core/util/white_space.h"

#include <cmath>
#include <utility>

namespace vesk {

PostPollHost::~PostPollHost() = default;

namespace {

// A boolean member counts only as the JSON value true itself.
bool flag(const JsonObject& snapshot, QStringView key)
{
    return models::isExactlyTrue(snapshot.value(key));
}

} // namespace

struct PostPollCardState::Operation {
    enum class Kind { Vote, Suggest, Revoke, Close };
    Kind kind = Kind::Vote;
    QList<qint64> optionIds = {};
    QString text = {};
};

PostPollCardState::PostPollCardState(QObject* parent) : QObject(parent) {}

PostPollCardState::~PostPollCardState() = default;

QUrl PostPollCardState::suggestionDialogUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/Ui/poll/PollSuggestionDialog.qml"));
}

QString PostPollCardState::suggestionRouteName()
{
    return QStringLiteral("post-poll-suggestion");
}

void PostPollCardState::setPoll(const JsonObject& snapshot)
{
    if (m_hasSnapshot) {
        if (pollSnapshotsMatch(m_hostSnapshot, snapshot)) {
            return;
        }
        ++m_generation;
        m_busy = false;
    }
    m_hasSnapshot = true;
    m_hostSnapshot = snapshot;
    apply(snapshot);
    Q_EMIT changed();
}

QVariant PostPollCardState::pollValue() const
{
    return QVariant::fromValue(m_hostSnapshot);
}

void PostPollCardState::setPollValue(const QVariant& value)
{
    const bool isSnapshot = value.metaType() == QMetaType::fromType<JsonObject>();
    // QML's first binding may run before the host has a snapshot to give.
    if (!isSnapshot && !m_hasSnapshot) {
        return;
    }
    setPoll(isSnapshot ? value.value<JsonObject>() : JsonObject());
}

void PostPollCardState::setHostObject(QObject* host)
{
    if (m_host != host) {
        m_host = host;
        Q_EMIT hostChanged();
    }
}

void PostPollCardState::setNavigator(QObject* navigator)
{
    if (m_navigator.object() != navigator) {
        m_navigator.setObject(navigator);
        Q_EMIT navigatorChanged();
    }
}

PostPollHost* PostPollCardState::host() const
{
    return qobject_cast<PostPollHost*>(m_host.data());
}

void PostPollCardState::apply(const JsonObject& snapshot)
{
    m_poll = snapshot;
    m_options = pollOptions(snapshot);
    m_selected.clear();
    for (const JsonObject& option : std::as_const(m_options)) {
        const qint64 id = pollInt(option.value(u"id"));
        if (id > 0 && flag(option, u"selected") && !m_selected.contains(id)) {
            m_selected.append(id);
        }
    }
}

QString PostPollCardState::question() const
{
    return models::str(m_poll.value(u"question"));
}

QString PostPollCardState::description() const
{
    return trimWhiteSpace(models::str(m_poll.value(u"description")));
}

QString PostPollCardState::modeText() const
{
    if (closed()) {
        return QStringLiteral("Опрос завершён");
    }
    return multiple() ? QStringLiteral("Можно выбрать несколько вариантов") : QStringLiteral("Выберите один вариант");
}

bool PostPollCardState::multiple() const
{
    return flag(m_poll, u"allows_multiple");
}

bool PostPollCardState::closed() const
{
    return flag(m_poll, u"is_closed");
}

QVariantList PostPollCardState::options() const
{
    const qint64 total = pollInt(m_poll.value(u"total_votes"));
    const bool several = multiple();
    const bool disabled = m_busy || closed();
    QVariantList rows;
    rows.reserve(m_options.size());
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const JsonObject& option = m_options.at(i);
        const bool selected = m_selected.contains(pollInt(option.value(u"id")));
        const double share = pollShare(pollInt(option.value(u"votes")), total);
        QString icon;
        if (several) {
            icon = selected ? QStringLiteral("check_box_rounded") : QStringLiteral("check_box_outline_blank_rounded");
        } else {
            icon = selected ? QStringLiteral("radio_button_checked_rounded")
                            : QStringLiteral("radio_button_off_rounded");
        }
        rows.append(QVariantMap{
            {QStringLiteral("text"), models::str(option.value(u"text"))},
            {QStringLiteral("share"), share},
            {QStringLiteral("percentText"), QString::number(std::lround(share * 100)) + u'%'},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("disabled"), disabled},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("objectName"), QStringLiteral("post-poll-option-%1").arg(i)},
        });
    }
    return rows;
}

bool PostPollCardState::voteShown() const
{
    return multiple() && !closed();
}

bool PostPollCardState::voteEnabled() const
{
    return !m_selected.isEmpty() && !m_busy;
}

bool PostPollCardState::suggestShown() const
{
    return !closed() && flag(m_poll, u"allow_suggestions");
}

bool PostPollCardState::revokeShown() const
{
    return !closed() && !m_selected.isEmpty();
}

bool PostPollCardState::closeShown() const
{
    return !closed() && flag(m_poll, u"can_close");
}

QString PostPollCardState::totalText() const
{
    if (flag(m_poll, u"results_hidden")) {
        return QStringLiteral("Результаты после завершения");
    }
    return pollVotesText(pollInt(m_poll.value(u"total_votes")));
}

QString PostPollCardState::visibilityText() const
{
    return models::isExactlyFalse(m_poll.value(u"is_anonymous")) ? QStringLiteral("Открытый")
                                                                 : QStringLiteral("Анонимный");
}

void PostPollCardState::tapOption(int index)
{
    if (index < 0 || index >= m_options.size()) {
        return;
    }
    const qint64 id = pollInt(m_options.at(index).value(u"id"));
    if (id <= 0 || m_busy || closed()) {
        return;
    }
    if (multiple()) {
        if (!m_selected.removeOne(id)) {
            m_selected.append(id);
        }
        Q_EMIT changed();
        return;
    }
    submit({id});
}

void PostPollCardState::voteSelected()
{
    submit(m_selected);
}

void PostPollCardState::submit(QList<qint64> optionIds)
{
    if (optionIds.isEmpty() || m_busy) {
        return;
    }
    start({.kind = Operation::Kind::Vote, .optionIds = std::move(optionIds)});
}

void PostPollCardState::revokeVote()
{
    start({.kind = Operation::Kind::Revoke});
}

void PostPollCardState::closePoll()
{
    start({.kind = Operation::Kind::Close});
}

void PostPollCardState::suggestOption()
{
    if (!m_busy) {
        spawnScreenTask(this, m_runtime, askForSuggestion());
    }
}

void PostPollCardState::start(Operation operation)
{
    if (!m_busy) {
        spawnScreenTask(this, m_runtime, run(std::move(operation)));
    }
}

QCoro::Task<void> PostPollCardState::run(Operation operation)
{
    if (m_busy) {
        co_return;
    }
    const int generation = m_generation;
    const QString pollId = pollIdText(m_poll);
    m_busy = true;
    Q_EMIT changed();
    QPointer<PostPollCardState> self(this);
    std::optional<JsonObject> answer;
    try {
        if (PostPollHost* target = host()) {
            QCoro::Task<std::optional<JsonObject>> call = [&] {
                switch (operation.kind) {
                case Operation::Kind::Suggest:
                    return target->suggest(pollId, operation.text);
                case Operation::Kind::Revoke:
                    return target->revoke(pollId);
                case Operation::Kind::Close:
                    return target->close(pollId);
                case Operation::Kind::Vote:
                    break;
                }
                return target->vote(pollId, operation.optionIds);
            }();
            answer = co_await std::move(call);
        }
    } catch (...) {
        // The host reports its own failures; the card only stops waiting.
        answer.reset();
    }
    if (!self || m_generation != generation) {
        co_return;
    }
    if (answer && pollIdText(*answer) == pollId) {
        apply(*answer);
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> PostPollCardState::askForSuggestion()
{
    UiHost* navigator = m_navigator.host();
    if (m_busy || navigator == nullptr) {
        co_return;
    }
    const int generation = m_generation;
    RouteRequest dialog;
    dialog.kind = RouteKind::Dialog;
    dialog.url = suggestionDialogUrl();
    dialog.name = suggestionRouteName();
    dialog.properties = {{QStringLiteral("maximumLength"), kSuggestionMaxLength}};
    QPointer<PostPollCardState> self(this);
    // The answer arrives once the dialog has finished closing.
    const QVariant answer = co_await showRoute(*navigator, std::move(dialog));
    if (!self || m_generation != generation) {
        co_return;
    }
    QString text = trimWhiteSpace(answer.toString());
    if (text.isEmpty()) {
        co_return;
    }
    // Named first: GCC 12 destroys a braced temporary inside co_await twice.
    QCoro::Task<void> suggestion = run({.kind = Operation::Kind::Suggest, .text = std::move(text)});
    co_await std::move(suggestion);
}

} // namespace vesk
