#pragma once

#include <QQmlPropertyMap>
#include <QStringList>
#include <QUrl>

// A stand-in for the application model with the same property names and
// operations, whose fields a test sets freely. Operations only record that
// they were called.
class FakeModel : public QQmlPropertyMap {
    Q_OBJECT

public:
    explicit FakeModel(QObject *parent = nullptr);

    // The model's screens, in the model's order.
    enum Screen { welcome, enhancing, ready };

    QStringList calls;

    Q_INVOKABLE void open(const QUrl &url, bool remembered);
    Q_INVOKABLE void chooseDisc();
    Q_INVOKABLE void openDiscInDrive();
    Q_INVOKABLE void forgetDisc();
    Q_INVOKABLE void play();
    Q_INVOKABLE void startEnhance(bool showScreen, bool redo);
    Q_INVOKABLE void skipEnhance();
    Q_INVOKABLE void shutdown();

signals:
    void discChoiceRequested();
};
