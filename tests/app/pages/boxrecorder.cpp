/*
 * Polls every 10 ms for the active modal QMessageBox and records its title, text, icon, button
 * texts and whether it has a parent widget. It then presses its Ok button, or else its first
 * button, and closes the box when it has no buttons at all. A "recorded" dynamic property marks
 * each box, so a box still showing on the next tick is not recorded twice.
 */
#include "boxrecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>

BoxRecorder::BoxRecorder(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &BoxRecorder::poll);
    m_timer.start();
}

QStringList BoxRecorder::texts() const
{
    QStringList list;
    for (const Box &box : boxes)
        list << box.text;
    return list;
}

void BoxRecorder::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("recorded").toBool())
        return;
    box->setProperty("recorded", true);
    Box seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.hasParent = box->parentWidget() != nullptr;
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons)
        seen.buttons << button->text();
    boxes.append(seen);
    QAbstractButton *accept = box->button(QMessageBox::Ok);
    if (!accept && !buttons.isEmpty())
        accept = buttons.first();
    if (accept)
        accept->click();
    else
        box->close();
}
