#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers the next modal window the code under test opens: polls for
// QApplication::activeModalWidget() and runs the action on it once. The
// product needs no hooks for its boxes.
class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(QWidget *modal)>;

    // Starts watching; gives up after timeoutMs.
    explicit ModalAnswerer(Action action, int timeoutMs = 10000, QObject *parent = nullptr);

    bool answered() const { return m_answered; }
    // Class name and window title of the modal that was answered.
    QString modalClass() const { return m_class; }
    QString modalTitle() const { return m_title; }
    QString modalText() const { return m_text; }

    // Ready-made actions.
    static Action clickButton(QMessageBox::StandardButton button);
    // Clicks the button showing this text (boxes built with button texts);
    // closes the window when it has none.
    static Action clickText(const QString &text);
    static Action reject();
    static Action accept();

private:
    void poll();

    Action m_action;
    QTimer m_timer;
    int m_remainingPolls = 0;
    bool m_answered = false;
    QString m_class;
    QString m_title;
    QString m_text;
};
