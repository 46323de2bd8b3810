#include "tests/support/core/scripted_api.h"

namespace vesk::test {

namespace {

TolvaneApiOptions scriptedOptions()
{
    TolvaneApiOptions options;
    options.baseUrl = QStringLiteral("https://api.vesk.test/api");
    return options;
}

} // namespace

std::shared_ptr<ScriptedApi> ScriptedApi::create(Answer answer)
{
    return std::make_shared<ScriptedApi>(Tag(), std::move(answer));
}

ScriptedApi::ScriptedApi(Tag tag, Answer answer) : TolvaneApi(tag, scriptedOptions()), m_answer(std::move(answer)) {}

QCoro::Task<JsonObject> ScriptedApi::getJson(QString path)
{
    paths.append(path);
    co_return m_answer(path);
}

} // namespace vesk::test
