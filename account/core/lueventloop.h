#pragma once

#include <QEventLoop>
#include <QVariant>

#include "account/core/requestoperator.h"

class QTimer;

// A local event loop with a time-out, used to wait for the result of a login.
class LuEventLoop : public QEventLoop
{
    Q_OBJECT
public:
    explicit LuEventLoop(QObject *parent = nullptr);
    ~LuEventLoop() override;

    void startTimeout(int ms);
    // The login result code; -1 until a login result arrived (also after a
    // time-out).
    int resultCode() const { return m_resultCode; }
    bool isTimerActive() const;

public slots:
    void TimeOut();
    void OnErrorcode(RequestOperator oper, int nCode, QVariant value = QVariant());

private:
    QTimer *m_timer = nullptr;
    int m_resultCode = -1;
};
