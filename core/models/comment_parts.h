#pragma once

#include "core/json/json_value.h"

#include <QString>

namespace vesk {

// The quoted comment a comment or chat line answers.
class CommentReplyPreview {
public:
    struct Fields {
        QString id;
        QString authorName;
        QString body;
        bool hasImage = false;
        bool deleted = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    CommentReplyPreview() = default;
    explicit CommentReplyPreview(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static CommentReplyPreview fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& authorName() const noexcept { return m.authorName; }
    [[nodiscard]] const QString& body() const noexcept { return m.body; }
    [[nodiscard]] bool hasImage() const noexcept { return m.hasImage; }
    [[nodiscard]] bool deleted() const noexcept { return m.deleted; }

    // What is shown in place of a quote that must not be shown: the author
    // stays, the text and the image mark go.
    [[nodiscard]] CommentReplyPreview hidden() const;

    friend bool operator==(const CommentReplyPreview&, const CommentReplyPreview&) = default;

private:
    Fields m;
};

// One emoji reaction with its count.
class CommentReaction {
public:
    CommentReaction() = default;
    CommentReaction(QString emoji, qint64 count) : m_emoji(std::move(emoji)), m_count(count) {}
    [[nodiscard]] static CommentReaction fromJson(const JsonObject& json);

    [[nodiscard]] const QString& emoji() const noexcept { return m_emoji; }
    [[nodiscard]] qint64 count() const noexcept { return m_count; }

    friend bool operator==(const CommentReaction&, const CommentReaction&) = default;

private:
    QString m_emoji;
    qint64 m_count = 0;
};

} // namespace vesk
