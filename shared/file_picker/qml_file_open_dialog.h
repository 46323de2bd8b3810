#pragma once

#include "core/picked_files/tolvane_platform_file_picker.h"

#include <QPointer>

class QQmlEngine;
class QWindow;

namespace vesk {

// FileOpenDialog over QtQuick.Dialogs' FileDialog, made in the engine for
// each pick and over the given window. A dialog that cannot be made counts
// as cancelled (and is logged).
class QmlFileOpenDialog final : public FileOpenDialog {
public:
    QmlFileOpenDialog(QQmlEngine* engine, QWindow* window);
    ~QmlFileOpenDialog() override;

    [[nodiscard]] QCoro::Task<std::optional<QString>> open(QString label, QStringList extensions) override;

    // "Изображения (*.jpg *.png)", or "Файлы (*)" without extensions.
    [[nodiscard]] static QString nameFilter(const QString& label, const QStringList& extensions);

private:
    QPointer<QQmlEngine> m_engine;
    QPointer<QWindow> m_window;
};

} // namespace vesk
