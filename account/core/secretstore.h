#pragma once

#include <QString>

// Where the saved login's password is kept: the desktop keyring when one
// answers. Callers fall back to their own storage when a call returns false.
// Every call waits for its answer, at most timeoutMs().
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    virtual bool writeSecret(const QString &key, const QString &secret) = 0;
    // False when no keyring answered or it holds nothing under the key.
    virtual bool readSecret(const QString &key, QString *secret) = 0;
    virtual bool removeSecret(const QString &key) = 0;

    static int timeoutMs() { return 3000; }

    // The store in use: the desktop keyring unless one was set.
    static SecretStore *current();
    // Replaces the store (not owned); nullptr returns to the keyring.
    static void setCurrent(SecretStore *store);
};

// The desktop keyring through QtKeychain (Secret Service, KWallet). Nothing
// is ever written to a file in the clear when no keyring answers.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(const QString &service);

    bool writeSecret(const QString &key, const QString &secret) override;
    bool readSecret(const QString &key, QString *secret) override;
    bool removeSecret(const QString &key) override;

private:
    QString m_service;
};
