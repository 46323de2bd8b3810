#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The full-screen gallery's view state: the current page, the HUD, the
// mature pages the user revealed, the running save and the paging lock
// that a zoomed picture holds. Per-page answers of the caller come as
// lists by page: `matureAt` and `saveAllowedAt` hold true, false or
// nothing (no answer), `videoAt` whether a page shows a video.
class AppMediaGalleryPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList urls READ urls WRITE setUrls NOTIFY pagesChanged)
    Q_PROPERTY(QVariantList videoAt READ videoAt WRITE setVideoAt NOTIFY pagesChanged)
    Q_PROPERTY(QVariantList matureAt READ matureAt WRITE setMatureAt NOTIFY pagesChanged)
    Q_PROPERTY(QVariantList saveAllowedAt READ saveAllowedAt WRITE setSaveAllowedAt NOTIFY pagesChanged)
    Q_PROPERTY(bool matureContent READ matureContent WRITE setMatureContent NOTIFY pagesChanged)
    Q_PROPERTY(bool allowSave READ allowSave WRITE setAllowSave NOTIFY pagesChanged)
    Q_PROPERTY(bool hasMenuActions READ hasMenuActions WRITE setHasMenuActions NOTIFY pagesChanged)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY pagesChanged)
    Q_PROPERTY(int count READ count NOTIFY pagesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(bool hudVisible READ hudVisible WRITE setHudVisible NOTIFY hudVisibleChanged)
    Q_PROPERTY(bool pagingLocked READ pagingLocked NOTIFY pagingLockedChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revealedChanged)
    Q_PROPERTY(bool currentIsVideo READ currentIsVideo NOTIFY currentChanged)
    Q_PROPERTY(bool currentMaySave READ currentMaySave NOTIFY stateChanged)
    Q_PROPERTY(bool showsMenu READ showsMenu NOTIFY stateChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY currentChanged)
    Q_PROPERTY(double counterInset READ counterInset NOTIFY currentChanged)

public:
    static constexpr double kCounterInset = 72;
    static constexpr double kVideoCounterInset = 128;
    static constexpr int kKeyMoveMs = 180;
    static constexpr double kDismissDistance = 108;

    explicit AppMediaGalleryPageState(QObject* parent = nullptr);

    [[nodiscard]] QStringList urls() const { return m_urls; }
    void setUrls(const QStringList& urls);
    [[nodiscard]] QVariantList videoAt() const { return m_videoAt; }
    void setVideoAt(const QVariantList& flags);
    [[nodiscard]] QVariantList matureAt() const { return m_matureAt; }
    void setMatureAt(const QVariantList& answers);
    [[nodiscard]] QVariantList saveAllowedAt() const { return m_saveAllowedAt; }
    void setSaveAllowedAt(const QVariantList& answers);
    [[nodiscard]] bool matureContent() const { return m_matureContent; }
    void setMatureContent(bool mature);
    [[nodiscard]] bool allowSave() const { return m_allowSave; }
    void setAllowSave(bool allow);
    [[nodiscard]] bool hasMenuActions() const { return m_hasMenuActions; }
    void setHasMenuActions(bool has);
    [[nodiscard]] int initialIndex() const { return m_initialIndex; }
    // Also moves to that page (clamped) until the user turns one.
    void setInitialIndex(int index);

    [[nodiscard]] int count() const { return static_cast<int>(m_urls.size()); }
    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    // Turning to another page shows the HUD and unlocks paging.
    void setCurrentIndex(int index);
    [[nodiscard]] bool hudVisible() const { return m_hudVisible; }
    void setHudVisible(bool visible);
    [[nodiscard]] bool pagingLocked() const { return m_pagingLocked; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] int revision() const { return m_revision; }

    [[nodiscard]] bool currentIsVideo() const { return isVideo(m_currentIndex); }
    [[nodiscard]] bool currentMaySave() const { return maySave(m_currentIndex); }
    [[nodiscard]] bool showsMenu() const { return currentMaySave() || m_hasMenuActions; }
    // "2 из 5", or empty below two pages.
    [[nodiscard]] QString counterText() const;
    [[nodiscard]] double counterInset() const { return currentIsVideo() ? kVideoCounterInset : kCounterInset; }

    Q_INVOKABLE [[nodiscard]] bool isVideo(int page) const;
    Q_INVOKABLE [[nodiscard]] bool isMature(int page) const;
    Q_INVOKABLE [[nodiscard]] bool isRevealed(int page) const { return m_revealed.contains(page); }
    // A hidden mature page that is not current: drawn plain black, loads nothing.
    Q_INVOKABLE [[nodiscard]] bool isHeldBack(int page) const;
    // A video may play while current and not a hidden mature item.
    Q_INVOKABLE [[nodiscard]] bool mayPlay(int page) const;
    Q_INVOKABLE [[nodiscard]] bool maySave(int page) const;
    Q_INVOKABLE [[nodiscard]] QString pageKey(int page) const;
    Q_INVOKABLE [[nodiscard]] QString contentId(int page) const;
    Q_INVOKABLE void reveal(int page);
    Q_INVOKABLE void toggleHud() { setHudVisible(!m_hudVisible); }
    // A page's zoom report; only the current page's counts.
    Q_INVOKABLE void pageZoomChanged(int page, bool zoomedIn);
    // A video page's paging lock report; only the current page's counts.
    Q_INVOKABLE void pageLockChanged(int page, bool locked) { pageZoomChanged(page, locked); }
    // The page a Left (-1) or Right (+1) key turns to, or -1 when the key
    // does nothing (at either end, or before the pager is laid out).
    Q_INVOKABLE [[nodiscard]] int keyTarget(int step, bool laidOut) const;

    // The save guard: false while a save runs or when the current page may
    // not be saved; otherwise marks saving.
    Q_INVOKABLE bool beginSave();
    Q_INVOKABLE void finishSave();

Q_SIGNALS:
    void pagesChanged();
    void currentChanged();
    void hudVisibleChanged();
    void pagingLockedChanged();
    void savingChanged();
    void revealedChanged();
    // Anything `currentMaySave` and `showsMenu` read.
    void stateChanged();

private:
    void setPagingLocked(bool locked);
    void moveTo(int index);

    QStringList m_urls;
    QVariantList m_videoAt;
    QVariantList m_matureAt;
    QVariantList m_saveAllowedAt;
    QSet<int> m_revealed;
    int m_initialIndex = 0;
    int m_currentIndex = 0;
    int m_revision = 0;
    bool m_matureContent = false;
    bool m_allowSave = true;
    bool m_hasMenuActions = false;
    bool m_hudVisible = true;
    bool m_pagingLocked = false;
    bool m_saving = false;
    bool m_turned = false;
};

} // namespace vesk
