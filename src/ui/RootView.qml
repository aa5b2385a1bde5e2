import QtQuick

// Fills the window and shows the screen the model asks for, cross-fading
// from one to the next.
Rectangle {
    id: root
    objectName: "rootView"
    required property QtObject model
    // The model's screens, in the model's order.
    enum Screen { Welcome, Enhancing, Ready }

    width: 1100
    height: 720
    color: Theme.ground

    component Screen: Item {
        property int shows
        anchors.fill: parent
        opacity: root.model.screen === shows ? 1 : 0
        visible: opacity > 0
        enabled: root.model.screen === shows
        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
    }

    Screen {
        shows: RootView.Screen.Welcome
        WelcomeView { anchors.fill: parent; model: root.model }
    }
    Screen {
        shows: RootView.Screen.Enhancing
        EnhanceView { anchors.fill: parent; model: root.model }
    }
    Screen {
        shows: RootView.Screen.Ready
        ReadyView { anchors.fill: parent; model: root.model }
    }
}
