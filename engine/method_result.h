#pragma once

#include "engine/binary_reply.h"
#include "engine/vesk_engine_export.h"

#include <QString>
#include <QVariant>

namespace vesk {

// How a method-call handler answers: exactly one of success, error or
// notImplemented. Copies share the answer; a second answer is ignored and
// logged, and a result dropped unanswered answers "not implemented".
class VESK_ENGINE_EXPORT MethodResult {
public:
    explicit MethodResult(BinaryReply reply);
    ~MethodResult();
    MethodResult(const MethodResult&);
    MethodResult& operator=(const MethodResult&);

    // A value outside the channel value set cannot travel: the caller gets
    // the error "invalid_result" instead (and it is logged).
    void success(const QVariant& result = {}) const;
    // Details outside the value set are replaced by null (and logged).
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void notImplemented() const;

    [[nodiscard]] bool isAnswered() const;

private:
    BinaryReply reply_;
};

} // namespace vesk
