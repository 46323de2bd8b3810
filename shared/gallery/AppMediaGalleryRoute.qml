import QtQuick
import Vesk.Ui

// The gallery as a route of its own: the pages and answers its opener
// prepared, closing the route on Esc, the close button or a swipe down.
AppMediaGalleryPage {
    id: routePage

    required property AppMediaGalleryRoute gallery
    // Given by the navigator once loaded.
    property var route

    urls: gallery.urls
    videoAt: gallery.videoAt
    posterUrls: gallery.posterUrls
    initialIndex: gallery.initialIndex
    initialVideoPosition: gallery.initialVideoPosition
    initiallyMuted: gallery.initiallyMuted
    matureContent: gallery.matureContent
    matureAt: gallery.matureAt
    allowSave: gallery.allowSave
    saveAllowedAt: gallery.saveAllowedAt
    navigator: gallery.navigator
    menuActions: gallery.hasMenuActions
        ? (index) => gallery.menuActionsAt(index).map((entry, k) => ({
              icon: entry.icon,
              label: entry.label,
              onSelect: () => gallery.runMenuAction(index, k)
          }))
        : null

    onCloseRequested: {
        if (route)
            route.close()
    }
    onSaveRequested: (index) => gallery.save(index, routePage.galleryState)
}
