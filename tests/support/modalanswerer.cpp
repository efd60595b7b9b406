/*
 * Watches on a 20 ms timer for a visible modal window and answers the first one found: polling
 * stops, its class, title and (for a message box) text are recorded, and then the caller's action
 * runs on it. The static helpers build the usual actions.
 */
#include "tests/support/modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

ModalAnswerer::ModalAnswerer(Action action, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_action(std::move(action))
{
    // The number of checks allowed before giving up. qMax keeps it at least one, so a timeout of 5
    // ms still checks once.
    m_remainingPolls = qMax(1, timeoutMs / 20);
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

void ModalAnswerer::poll()
{
    // Decrementing before the test gives exactly the computed number of checks: with 500, tick 501
    // reaches -1 and stops the timer.
    if (--m_remainingPolls < 0) {
        m_timer.stop();
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // Stopping before the action runs keeps a nested event loop inside the action from re-entering
    // poll and answering a second window.
    m_timer.stop();
    m_answered = true;
    m_class = QString::fromLatin1(modal->metaObject()->className());
    m_title = modal->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        m_text = box->text();
    m_action(modal);
}

ModalAnswerer::Action ModalAnswerer::clickButton(QMessageBox::StandardButton button)
{
    return [button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && box->button(button))
            box->button(button)->click();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    };
}

ModalAnswerer::Action ModalAnswerer::clickText(const QString &text)
{
    return [text](QWidget *modal) {
        for (QAbstractButton *button : modal->findChildren<QAbstractButton *>()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        modal->close();
    };
}

ModalAnswerer::Action ModalAnswerer::reject()
{
    return [](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    };
}

ModalAnswerer::Action ModalAnswerer::accept()
{
    return [](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->accept();
    };
}
