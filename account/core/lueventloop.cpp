/*
 * Waits for a login result with a time-out. startTimeout arms a precise timer, and the loop quits
 * when the timer fires, leaving resultCode at -1, or when OnErrorcode reports a login result,
 * which stores the code and stops the timer.
 */
#include "account/core/lueventloop.h"

#include <QTimer>

LuEventLoop::LuEventLoop(QObject *parent)
    : QEventLoop(parent)
    , m_timer(new QTimer)
    , m_resultCode(-1)
{
    registerRequestOperatorMetaType();
    m_timer->setTimerType(Qt::PreciseTimer); // a coarse timer may end the wait up to 5% early
    connect(m_timer, &QTimer::timeout, this, &LuEventLoop::TimeOut);
}

LuEventLoop::~LuEventLoop()
{
    delete m_timer;
}

void LuEventLoop::startTimeout(int ms)
{
    m_timer->start(ms);
}

bool LuEventLoop::isTimerActive() const
{
    return m_timer->isActive();
}

void LuEventLoop::TimeOut()
{
    m_timer->stop();
    quit();
}

void LuEventLoop::OnErrorcode(RequestOperator oper, int nCode, QVariant value)
{
    Q_UNUSED(value);
    // Results for other operations are ignored, so they never end the wait.
    if (oper != RequestOperator::Login)
        return;
    m_resultCode = nCode;
    m_timer->stop();
    quit();
}
