import QtQuick
import QtQuick.Controls.Basic

// The yardstick: a page with nothing on it, pushed the way a screen is.
Page {
    background: Rectangle { color: "#F5F7FA" }
}
