import QtQuick
import Vesk.Ui

// The cached image view loading, loaded and failed; the five demo panels;
// avatars at 25, 48 and 56; the person picker's rows.
Rectangle {
    id: page
    width: 1100
    height: 760
    color: TolvaneTheme.bg

    property string photoUrl

    Column {
        x: 24
        y: 24
        spacing: 20

        Row {
            spacing: 16
            CachedAppImage { objectName: "sample-loading"; width: 240; height: 160; url: "" }
            CachedAppImage { objectName: "sample-loaded"; width: 240; height: 160; url: page.photoUrl; fit: "cover" }
            CachedAppImage {
                objectName: "sample-failed"; width: 240; height: 160; url: "https://evil.invalid/p.png"
                errorView: Component {
                    Rectangle {
                        color: TolvaneTheme.surfaceSoft
                        TolvaneIcon { anchors.centerIn: parent; name: "broken_image"; color: TolvaneTheme.muted }
                    }
                }
            }
        }
        Row {
            objectName: "sample-row-demo"
            spacing: 12
            DemoMediaImage { width: 190; height: 130; url: "demo://city" }
            DemoMediaImage { width: 190; height: 130; url: "demo://music" }
            DemoMediaImage { width: 190; height: 130; url: "demo://snow" }
            DemoMediaImage { width: 190; height: 130; url: "demo://kitchen" }
            DemoMediaImage { width: 190; height: 130; url: "demo://studio" }
        }
        Row {
            objectName: "sample-row-avatars"
            spacing: 20
            UserAvatar { size: 25; displayName: "Анна"; username: "anna"; userId: "1" }
            UserAvatar { size: 48; displayName: "Борис"; username: "boris"; userId: "2" }
            UserAvatar { size: 56; displayName: "😀 Смайл"; username: "smile"; userId: "3" }
            UserAvatar { size: 56; displayName: "Фото"; username: "photo"; avatarUrl: page.photoUrl }
            UserAvatar { size: 56; displayName: "Демо"; username: "demo"; avatarUrl: "demo://city"; accentRing: false }
            UserAvatar { size: 48; username: "noname" }
        }
        Rectangle {
            objectName: "sample-rows"
            width: 520
            height: 300
            radius: 24
            color: TolvaneTheme.surfaceSoft
            UserSelectionList {
                x: 16
                y: 16
                width: parent.width - 32
                listHeight: 267
                selectable: true
                model: ListModel {
                    ListElement { userId: "1"; displayName: "Анна Смирнова"; username: "anna.smirnova"; avatarUrl: ""; title: "Анна Смирнова"; subtitle: "@anna.smirnova"; rowKey: "user-selection-1" }
                    ListElement { userId: "2"; displayName: ""; username: "ivan"; avatarUrl: "demo://north"; title: "@ivan"; subtitle: "@ivan"; rowKey: "user-selection-2" }
                    ListElement { userId: "3"; displayName: "Марк Волков"; username: "mark.volkov"; avatarUrl: "demo://music"; title: "Марк Волков"; subtitle: "@mark.volkov"; rowKey: "user-selection-3" }
                }
            }
        }
    }
}
