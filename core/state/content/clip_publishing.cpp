#include "core/api/account_bound_tolvane_api.h"
#include "core/api/json_text_form.h"
#include "core/api/tolvane_api_exception.h"
#include "core/json/json_writer.h"
#include "core/models/json_readers.h"
#include "core/state/content/content_merge.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_query.h"
#include "core/state/content/content_recommendability.h"
#include "core/state/content/publication_attempt.h"
#include "core/state/failure_text.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/async/spawn.h"
#include "core/util/errors.h"

#include <QPointer>

namespace vesk {

namespace {

QString clipFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        return error.toString();
    } catch (const VeskError& error) {
        return error.message();
    } catch (...) {
    }
    return failureText(failure);
}

// The clip list with `clip` in front and no other copy of its publication.
QList<ShortItem> withNewClip(const QList<ShortItem>& list, const ShortItem& clip)
{
    QList<ShortItem> next{clip};
    const QString key = clip.publicationKey();
    for (const ShortItem& other : list) {
        if (other.publicationKey() != key) {
            next.append(other);
        }
    }
    return next;
}

void readBool(const JsonObject& change, QStringView key, bool& field)
{
    if (change.value(key).isBool()) {
        field = change.value(key).toBool();
    }
}

} // namespace

QStringList settingsStringList(const JsonValue& value)
{
    QStringList out;
    if (value.isArray()) {
        for (const JsonValue& item : value.toArray()) {
            const QString text = jsonTextForm(item).trimmed();
            if (!text.isEmpty()) {
                out << text;
            }
        }
        return out;
    }
    for (const QString& part : jsonTextForm(value).split(u',')) {
        if (!part.trimmed().isEmpty()) {
            out << part.trimmed();
        }
    }
    return out;
}

bool ContentPart::canEditShort(const ShortItem& clip) const
{
    if (!m_host.token() || !clip.repostId().trimmed().isEmpty()) {
        return false;
    }
    if (clip.canEdit()) {
        return *clip.canEdit();
    }
    if (!clip.author().id().isEmpty() && clip.author().id() == m_host.user().id()) {
        return true;
    }
    if (!clip.vesk() || clip.vesk()->id().isEmpty()) {
        return false;
    }
    const QString veskId = clip.vesk()->id();
    QList<VeskItem> candidates{*clip.vesk()};
    candidates += m_vesks.manageableVesks();
    if (const std::optional<VeskItem> active = m_vesks.activeVesk()) {
        candidates.append(*active);
    }
    return std::any_of(candidates.begin(), candidates.end(),
                       [&veskId](const VeskItem& vesk) { return vesk.id() == veskId && vesk.canEditPosts(); });
}

QCoro::Task<bool> ContentPart::addShort(QString caption, QString videoPath, std::optional<QString> posterPath,
                                        JsonObject fields, std::shared_ptr<PublicationAttempt> attempt,
                                        std::optional<QString> veskId)
{
    if (!requireActiveVesk(QStringLiteral("публикация клипов"), veskId, QStringLiteral("can_create_clips"))) {
        co_return false;
    }
    std::optional<VeskItem> target = m_vesks.activeVesk();
    if (veskId) {
        target.reset();
        for (const VeskItem& vesk : m_vesks.manageableVesks()) {
            if (vesk.id() == *veskId) {
                target = vesk;
                break;
            }
        }
    }
    const std::optional<AppAccountBoundary> captured = m_host.captureAuthenticatedAccountBoundary();
    if (!target || !captured || !m_host.token()) {
        m_host.emit();
        co_return false;
    }
    const AppAccountBoundary boundary = *captured;
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    if (!attempt) {
        attempt = std::make_shared<PublicationAttempt>();
    }
    const QString poster = posterPath.value_or(QString());
    std::exception_ptr failure;
    bool apiFailure = false;
    try {
        JsonObject body{{QStringLiteral("caption"), caption}};
        for (const JsonObject::Entry& entry : fields) {
            if (!veskId || entry.key != u"vesk_id") {
                body.insert(entry.key, entry.value);
            }
        }
        if (veskId) {
            body.insert(QStringLiteral("vesk_id"), target->id());
        } else {
            body = withActiveVesk(body);
        }
        MultipartFields text = stringFields(body);
        QStringList media{videoPath};
        if (!poster.isEmpty()) {
            media << poster;
        }
        QCoro::Task<QString> preparing = attempt->prepare(m_host.preferences(), m_host.random(), m_host.user().id(),
                                                          target->id(), text, media, QStringLiteral("short"));
        const QString operationId = co_await std::move(preparing);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        text.append({QStringLiteral("publication_operation_id"), operationId});
        MultipartFiles files{{QStringLiteral("video"), videoPath}};
        if (!poster.isEmpty()) {
            files.append({QStringLiteral("poster"), poster});
        }
        QCoro::Task<JsonObject> request = api->postMultipart(QStringLiteral("/social/shorts/"), files, text);
        const JsonObject answer = co_await std::move(request);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        const JsonObject payload = unwrapShort(answer);
        if (models::str(payload.value(u"id")).trimmed().isEmpty()) {
            throw StateError(QStringLiteral("Не получено подтверждение публикации. Повторите отправку."));
        }
        const ShortItem clip =
            shortWithFallbackVesk(shortFromPayload(payload, &*target, m_vesks.knownVesks()), &*target);
        attempt->complete();
        m_clips.shorts = withNewClip(m_clips.shorts.items(), clip);
        m_clips.veskShorts = withNewClip(m_clips.veskShorts.items(), clip);
        const VeskItem* vesk = clip.vesk();
        const bool personal = vesk && (vesk->isPersonalProfile() || !vesk->personalProfileUsername().isEmpty());
        if (m_homeClipsForYou && personal && isPublicContentPayload(payload) && isRecommendableShort(clip)) {
            QList<ShortItem> merged{clip};
            merged += m_homeClipsForYou->items();
            *m_homeClipsForYou = mergeShortLists(merged);
        }
        rememberShortPublications({clip});
        m_host.setError(std::nullopt);
        m_host.emit();
        spawn(m_host.asyncRuntime(), refreshShortStudioAfterMutation(boundary, api));
        co_return true;
    } catch (const TolvaneApiException&) {
        failure = std::current_exception();
        apiFailure = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return false;
    }
    bool invalidAuth = false;
    if (apiFailure) {
        attempt->rejected(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const TolvaneApiException& error) {
            invalidAuth = m_host.isInvalidAuthFailure(error);
        }
    }
    if (invalidAuth) {
        QCoro::Task<void> expiring = m_host.expireAuthSession();
        co_await std::move(expiring);
        co_return false;
    }
    m_host.setError(clipFailureText(failure));
    m_host.emit();
    co_return false;
}

void ContentPart::storeEditedShort(const ShortItem& clip)
{
    updateShortCopies(clip.id(), [&clip](const ShortItem& copy) { return copy.withFreshContent(clip); });
    rememberShortPublications({clip});
    m_host.setError(QString());
    m_host.emit();
}

QCoro::Task<bool> ContentPart::updateShort(QString clipId, ShortEdit edit)
{
    const ShortItem* found = nullptr;
    for (const RevisedList<ShortItem>* list : {&m_clips.shorts, &m_clips.catalogShorts, &m_clips.veskShorts}) {
        for (const ShortItem& clip : list->items()) {
            if (!found && clip.id() == clipId) {
                found = &clip;
            }
        }
    }
    std::optional<ShortItem> current = found ? std::optional<ShortItem>(*found) : std::nullopt;
    if (!current) {
        for (const ShortItem& clip : m_clips.rememberedShorts.values()) {
            if (clip.id() == clipId) {
                current = clip;
                break;
            }
        }
    }
    if (!current) {
        current = edit.fallbackShort;
    }
    if (clipId.isEmpty() || !current || current->id() != clipId) {
        co_return false;
    }
    if (!m_host.token()) {
        m_host.setError(QStringLiteral("Войдите, чтобы редактировать клипы."));
        m_host.emit();
        co_return false;
    }
    const QString video = edit.videoPath.value_or(QString()).trimmed();
    const QString cover = edit.coverPath.value_or(QString()).trimmed();
    JsonObject change = edit.settings;
    if (edit.title) {
        change.insert(QStringLiteral("caption"), *edit.title);
    }
    if (edit.commentsEnabled) {
        change.insert(QStringLiteral("comments_enabled"), *edit.commentsEnabled);
    }
    if (edit.removeCover) {
        change.insert(QStringLiteral("remove_poster"), true);
    }

    if (clipId.startsWith(u"local-")) {
        ShortItem::Fields f = current->fields();
        f.title = edit.title.value_or(f.title);
        if (!cover.isEmpty()) {
            f.coverUrl = cover;
        } else if (edit.removeCover) {
            f.coverUrl.clear();
        }
        if (!video.isEmpty()) {
            f.videoUrl = video;
            f.playbackVariants.clear();
        }
        readBool(change, u"comments_enabled", f.commentsEnabled);
        readBool(change, u"allow_remix", f.allowRemix);
        readBool(change, u"allow_duet", f.allowDuet);
        readBool(change, u"allow_stitch", f.allowStitch);
        readBool(change, u"allow_download", f.allowDownload);
        readBool(change, u"copyright_check", f.copyrightCheck);
        readBool(change, u"mature_content", f.matureContent);
        readBool(change, u"is_ai_generated", f.isAiGenerated);
        readBool(change, u"auto_captions", f.autoCaptions);
        if (change.value(u"audience").isString()) {
            f.audience = change.value(u"audience").toString();
        }
        if (change.value(u"category").isString()) {
            f.category = change.value(u"category").toString();
        }
        if (change.contains(u"tags")) {
            f.topics = settingsStringList(change.value(u"tags"));
        }
        if (change.contains(u"ad_disclosure")) {
            f.adDisclosure = AdDisclosure::fromJson(change.value(u"ad_disclosure"));
        }
        for (const JsonObject::Entry& entry : edit.settings) {
            f.publishSettings.insert(entry.key, entry.value);
        }
        storeEditedShort(ShortItem(std::move(f)));
        co_return true;
    }

    const std::optional<AppAccountBoundary> captured = m_host.captureAuthenticatedAccountBoundary();
    if (!captured) {
        co_return false;
    }
    const AppAccountBoundary boundary = *captured;
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    const std::shared_ptr<PublicationAttempt> attempt =
        edit.attempt ? edit.attempt : std::make_shared<PublicationAttempt>();
    std::exception_ptr failure;
    try {
        const std::optional<QString> path = segmentPath(QStringLiteral("/social/shorts/"), clipId, {});
        if (!path) {
            throw ArgumentError(QStringLiteral("Некорректный идентификатор клипа."));
        }
        JsonObject answer;
        if (!video.isEmpty() || !cover.isEmpty()) {
            QStringList media;
            if (!video.isEmpty()) {
                media << video;
            }
            if (!cover.isEmpty()) {
                media << cover;
            }
            QCoro::Task<QString> preparing = attempt->prepare(
                m_host.preferences(), m_host.random(), m_host.user().id(),
                current->vesk() ? current->vesk()->id() : QString(), stringFields(change), media,
                QStringLiteral("short_edit:") + clipId);
            const QString operationId = co_await std::move(preparing);
            if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
                co_return false;
            }
            MultipartFields text{{QStringLiteral("publication_operation_id"), operationId}};
            for (const JsonObject::Entry& entry : change) {
                if (entry.value.isNull()) {
                    continue;
                }
                const bool structured = entry.value.isObject() || entry.value.isArray();
                text.append({entry.key, structured ? writeJsonString(entry.value) : jsonTextForm(entry.value)});
            }
            MultipartFiles files;
            if (!video.isEmpty()) {
                files.append({QStringLiteral("video"), video});
            }
            if (!cover.isEmpty()) {
                files.append({QStringLiteral("poster"), cover});
            }
            QCoro::Task<JsonObject> request = api->patchMultipart(*path, files, text);
            answer = co_await std::move(request);
        } else {
            QCoro::Task<JsonObject> request = api->patchJson(*path, change);
            answer = co_await std::move(request);
        }
        if (!self || !m_host.isCurrentAccountBoundary(boundary) || m_clips.deletedShortIds.contains(clipId)) {
            co_return false;
        }
        const ShortItem fresh = shortWithFallbackVesk(
            shortFromPayload(unwrapShort(answer), current->vesk(), m_vesks.knownVesks()), current->vesk());
        storeEditedShort(fresh);
        attempt->complete();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    attempt->rejected(failure);
    if (self && m_host.isCurrentAccountBoundary(boundary)) {
        m_host.setError(clipFailureText(failure));
        m_host.emit();
    }
    co_return false;
}

} // namespace vesk
