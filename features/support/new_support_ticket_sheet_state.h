#pragma once

#include "core/picked_files/picked_file.h"
#include "features/support/support_view_services.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;

// The new-ticket sheet: topic, subject (at most 160 characters), description
// (at most 8000) and one attachment. The first press of send turns the
// validation messages on; a short field takes the focus and nothing is
// sent. One send at a time; a created ticket closes the sheet with true, a
// failure keeps every input and tells why.
class NewSupportTicketSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY changed)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY changed)
    Q_PROPERTY(bool attempted READ attempted NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString subjectError READ subjectError NOTIFY changed)
    Q_PROPERTY(QString bodyError READ bodyError NOTIFY changed)
    Q_PROPERTY(bool hasAttachment READ hasAttachment NOTIFY changed)
    Q_PROPERTY(QString attachmentName READ attachmentName NOTIFY changed)
    Q_PROPERTY(QString attachTooltip READ attachTooltip NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)
    Q_PROPERTY(QVariantList topics READ topics CONSTANT)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY changed)
    Q_PROPERTY(int subjectMaxLength READ subjectMaxLength CONSTANT)
    Q_PROPERTY(int bodyMaxLength READ bodyMaxLength CONSTANT)

public:
    explicit NewSupportTicketSheetState(QObject* parent = nullptr);
    ~NewSupportTicketSheetState() override;

    [[nodiscard]] SupportViewServices& services() { return m_services; }
    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state) { m_services.setAppState(state); }
    [[nodiscard]] QObject* navigator() const { return m_services.navigatorObject(); }
    void setNavigator(QObject* navigator) { m_services.setNavigatorObject(navigator); }

    [[nodiscard]] QString category() const { return m_category; }
    // An empty choice is "other".
    void setCategory(const QString& category);
    [[nodiscard]] QString subject() const { return m_subject; }
    void setSubject(const QString& subject);
    [[nodiscard]] QString body() const { return m_body; }
    void setBody(const QString& body);
    [[nodiscard]] bool attempted() const { return m_attempted; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] QString subjectError() const;
    [[nodiscard]] QString bodyError() const;
    [[nodiscard]] bool hasAttachment() const { return m_attachment.has_value(); }
    [[nodiscard]] QString attachmentName() const { return m_attachment ? m_attachment->name() : QString(); }
    [[nodiscard]] const std::optional<PickedFile>& attachment() const { return m_attachment; }
    void setAttachment(std::optional<PickedFile> attachment);
    [[nodiscard]] QString attachTooltip() const;
    [[nodiscard]] QString sendLabel() const;
    [[nodiscard]] static QVariantList topics();
    [[nodiscard]] int categoryIndex() const;
    [[nodiscard]] static int subjectMaxLength();
    [[nodiscard]] static int bodyMaxLength();

    Q_INVOKABLE void send();
    Q_INVOKABLE void pickAttachment();
    Q_INVOKABLE void removeAttachment() { setAttachment(std::nullopt); }
    [[nodiscard]] QCoro::Task<void> submit();

Q_SIGNALS:
    void changed();
    // "subject" or "description".
    void focusRequested(const QString& field);
    // The sheet closes with this result.
    void closeRequested(bool created);

private:
    [[nodiscard]] QCoro::Task<void> pick();

    SupportViewServices m_services;
    QString m_category = QStringLiteral("technical");
    QString m_subject;
    QString m_body;
    std::optional<PickedFile> m_attachment;
    bool m_attempted = false;
    bool m_submitting = false;
};

} // namespace vesk
