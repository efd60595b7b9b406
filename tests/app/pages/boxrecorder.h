#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers every message box the code under test opens while this object
// lives, pressing its first (accepting) button, and records what it showed.
class BoxRecorder : public QObject
{
    Q_OBJECT
public:
    explicit BoxRecorder(QObject *parent = nullptr);

    struct Box
    {
        QString title;
        QString text;
        QStringList buttons; // the texts of the box's buttons
        QMessageBox::Icon icon;
        bool hasParent;
    };

    QList<Box> boxes;
    int count() const { return boxes.size(); }
    QStringList texts() const;

private:
    void poll();
    QTimer m_timer;
};
