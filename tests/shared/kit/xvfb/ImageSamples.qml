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
            spacing: 12
            Repeater {
                model: ["demo://city", "demo://music", "demo://snow", "demo://kitchen", "demo://studio"]
                DemoMediaImage { required property string modelData; width: 190; height: 130; url: modelData }
            }
        }
        Row {
            spacing: 20
            UserAvatar { size: 25; displayName: "Анна"; username: "anna"; userId: "1" }
            UserAvatar { size: 48; displayName: "Борис"; username: "boris"; userId: "2" }
            UserAvatar { size: 56; displayName: "😀 Смайл"; username: "smile"; userId: "3" }
            UserAvatar { size: 56; displayName: "Фото"; username: "photo"; avatarUrl: page.photoUrl }
            UserAvatar { size: 56; displayName: "Демо"; username: "demo"; avatarUrl: "demo://city"; accentRing: false }
            UserAvatar { size: 48; username: "noname" }
        }
        Rectangle {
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
                model: [
                    { userId: "1", displayName: "Анна Смирнова", username: "anna.smirnova", avatarUrl: "", title: "Анна Смирнова", subtitle: "@anna.smirnova", rowKey: "user-selection-1" },
                    { userId: "2", displayName: "", username: "ivan", avatarUrl: "demo://north", title: "@ivan", subtitle: "@ivan", rowKey: "user-selection-2" },
                    { userId: "3", displayName: "Марк Волков", username: "mark.volkov", avatarUrl: page.photoUrl, title: "Марк Волков", subtitle: "@mark.volkov", rowKey: "user-selection-3" }
                ]
            }
        }
    }
}
