#pragma once

#include "core/api/tolvane_api.h"

#include <QStringList>

#include <functional>

namespace vesk::test {

// An API client whose GETs are answered at once by a function (no network):
// for tests that need hundreds of answers. Every path asked is recorded.
class ScriptedApi final : public TolvaneApi {
public:
    using Answer = std::function<JsonObject(const QString& path)>;

    [[nodiscard]] static std::shared_ptr<ScriptedApi> create(Answer answer);
    ScriptedApi(Tag tag, Answer answer);

    [[nodiscard]] QCoro::Task<JsonObject> getJson(QString path) override;

    QStringList paths;

private:
    Answer m_answer;
};

} // namespace vesk::test
