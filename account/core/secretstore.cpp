/*
 * Keeps secrets in the desktop keyring through QtKeychain. Each call builds one password job for
 * the store's service name and the given key, then hands it to runJob, which blocks in a local
 * event loop until the job finishes or timeoutMs() passes. current() returns the store set through
 * setCurrent; without one, it returns a keyring store that is created on first use and lives for
 * the rest of the program.
 */
#include "account/core/secretstore.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace {

// Set by setCurrent and not owned here; while null, current() hands out the built-in keyring
// store.
SecretStore *g_store = nullptr;

// Runs one keyring job to its end or to the time limit. A job that has not
// answered by then is left to finish (and delete itself) on its own.
bool runJob(QKeychain::Job *job)
{
    // Auto-deleted so that a job abandoned after the timeout still frees itself once it finally
    // finishes.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    bool done = false;
    bool ok = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *finished) {
        done = true;
        ok = finished->error() == QKeychain::NoError;
        loop.quit();
    });
    QTimer::singleShot(SecretStore::timeoutMs(), &loop, &QEventLoop::quit);
    job->start();
    // The job may already have reported inside start(); entering the loop then would wait for the
    // full timeout, because its quit came before exec.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // After a timeout the lambda still points at this frame's locals; cutting the connection stops
    // a late finished signal from writing to them.
    if (!done)
        QObject::disconnect(job, &QKeychain::Job::finished, &loop, nullptr);
    return done && ok;
}

} // namespace

SecretStore *SecretStore::current()
{
    if (g_store)
        return g_store;
    static KeychainSecretStore keyring(QStringLiteral("LumaretAssist"));
    return &keyring;
}

void SecretStore::setCurrent(SecretStore *store)
{
    g_store = store;
}

KeychainSecretStore::KeychainSecretStore(const QString &service)
    : m_service(service)
{
}

bool KeychainSecretStore::writeSecret(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    return runJob(job);
}

bool KeychainSecretStore::readSecret(const QString &key, QString *secret)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    QPointer<QKeychain::ReadPasswordJob> guard(job);
    QString text;
    const QMetaObject::Connection taken =
        QObject::connect(job, &QKeychain::Job::finished, job, [&text, job]() {
            if (job->error() == QKeychain::NoError)
                text = job->textData();
        });
    if (!runJob(job)) {
        // The job may already have finished and deleted itself, so the connection is cut only
        // while it still exists; this keeps a late answer from writing to the local text.
        if (guard)
            QObject::disconnect(taken);
        return false;
    }
    *secret = text;
    return true;
}

bool KeychainSecretStore::removeSecret(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    return runJob(job);
}
