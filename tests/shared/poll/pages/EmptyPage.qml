import QtQuick

// The navigator's first route under the card: nothing drawn, nothing hit.
Item {}
