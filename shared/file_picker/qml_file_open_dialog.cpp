#include "shared/file_picker/qml_file_open_dialog.h"

#include "core/util/async/one_shot.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace vesk {

namespace {

Q_LOGGING_CATEGORY(lcFileDialog, "vesk.file_dialog")

// Turns the dialog's accepted and rejected signals, known only by name,
// into one answer.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    OneShot<bool> done;

public Q_SLOTS:
    void accept() { done.complete(true); }
    void reject() { done.complete(false); }
};

} // namespace

QmlFileOpenDialog::QmlFileOpenDialog(QQmlEngine* engine, QWindow* window) : m_engine(engine), m_window(window) {}

QmlFileOpenDialog::~QmlFileOpenDialog() = default;

QString QmlFileOpenDialog::nameFilter(const QString& label, const QStringList& extensions)
{
    if (extensions.isEmpty()) {
        return label + QStringLiteral(" (*)");
    }
    QStringList patterns;
    for (const QString& extension : extensions) {
        patterns.append(QStringLiteral("*.") + extension);
    }
    return label + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QCoro::Task<std::optional<QString>> QmlFileOpenDialog::open(QString label, QStringList extensions)
{
    if (!m_engine) {
        co_return std::nullopt;
    }
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/Vesk/Ui/file_picker/SystemFileDialog.qml")));
    if (!component.isReady()) {
        qCWarning(lcFileDialog) << "file dialog unavailable:" << component.errorString();
        co_return std::nullopt;
    }
    QVariantMap properties{{QStringLiteral("nameFilters"), QStringList{nameFilter(label, extensions)}}};
    if (m_window) {
        properties.insert(QStringLiteral("parentWindow"), QVariant::fromValue(m_window.data()));
    }
    std::unique_ptr<QObject> dialog(component.createWithInitialProperties(properties));
    if (!dialog) {
        co_return std::nullopt;
    }
    DialogAnswer answer;
    QObject* raw = dialog.get();
    QObject::connect(raw, SIGNAL(accepted()), &answer, SLOT(accept()));
    QObject::connect(raw, SIGNAL(rejected()), &answer, SLOT(reject()));
    QObject::connect(raw, &QObject::destroyed, &answer, &DialogAnswer::reject);
    QMetaObject::invokeMethod(raw, "open");
    auto waiting = answer.done.wait();
    const bool accepted = co_await std::move(waiting);
    if (!accepted || !dialog) {
        co_return std::nullopt;
    }
    const QUrl chosen = dialog->property("selectedFile").toUrl();
    if (!chosen.isLocalFile()) {
        co_return std::nullopt;
    }
    co_return chosen.toLocalFile();
}

} // namespace vesk

#include "qml_file_open_dialog.moc"
