#include "tests/features/support/support_fixture.h"

#include "core/api/user_facing_error.h"
#include "features/support/support_attachments.h"
#include "shared/snack/app_snack_bars.h"
#include "tests/support/network_isolation.h"

#include <QDir>
#include <QFile>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_SupportPlugin)

namespace vesk::test {

QCoro::Task<std::optional<QString>> QueuedFileDialog::open(QString label, QStringList extensions)
{
    Q_UNUSED(extensions);
    ++opened;
    labels.append(label);
    co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}

void SupportTest::SetUp()
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    ASSERT_TRUE(api.start()) << api.errorString().toStdString();
    ASSERT_TRUE(copies.isValid() && user.isValid());
    harness.signIn(QStringLiteral("tok"));
    // As the application words error bars.
    host.snackBars()->setErrorWording([](const QString& text) { return userFacingErrorText(text); });
}

QString SupportTest::userFile(const QString& name, const QByteArray& bytes)
{
    const QString path = user.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

void SupportTest::scriptPick(const QString& choice, const std::optional<QString>& path)
{
    host.scriptAnswer(supportAttachmentChoiceRouteName(), choice);
    dialog.answers.append(path);
}

void SupportTest::minimise()
{
    lifecycle.feed({.exists = true, .visible = true, .minimized = true, .active = false});
}

void SupportTest::restore()
{
    lifecycle.feed({});
}

QStringList SupportTest::copiesLeft() const
{
    return QDir(copies.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
}

QString SupportTest::snackText()
{
    AppSnackBars* bars = host.snackBars();
    return bars && bars->showing() ? bars->text() : QString();
}

QByteArray SupportTest::field(const RecordedRequest& request, const QByteArray& name)
{
    const std::optional<ParsedPart> part = multipartPart(request.header("content-type"), request.body, name);
    return part ? part->body : QByteArray("<missing>");
}

} // namespace vesk::test
