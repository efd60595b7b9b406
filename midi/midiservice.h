#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// The process-wide MIDI service on the GUI thread. Devices, the worker thread
// and the ports arrive with the MIDI bridge; until then the service only
// exists and remembers the window that receives device notifications.
class MIDIService : public QObject
{
    Q_OBJECT
public:
    // Creates the service once and returns true; false when it already exists.
    static bool create(QWidget *window);
    // The service, or null before create().
    static MIDIService *instance();

    QWidget *notificationWindow() const { return m_window; }

private:
    explicit MIDIService(QWidget *window);
    QPointer<QWidget> m_window;
};
