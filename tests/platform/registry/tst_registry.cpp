/*
 * Tests the registry calls end to end. Values written with regCreateKeyEx, regSetDword and
 * regCloseKey are read back in this process, in a separate probe program, and straight from the
 * INI hive files through QSettings. Each test gets a fresh store folder under one temporary
 * directory. init points an environment variable at that folder, and EnvGuard restores the
 * variable afterwards. The probe's path comes from the REGISTRY_PROBE macro, and runProbe splits
 * the probe's space-separated output into a status and a value. Tests that change file modes
 * record the old modes in m_modesToRestore, and cleanup puts them back before the environment is
 * restored.
 */
#include "platform/registry/registry.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Key path and value name used by most tests. Backslashes separate the key levels, and asGroup
// turns them into QSettings groups.
const QString kPolicyKey = QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\StorageDevicePolicies");
const QString kPolicyValue = QStringLiteral("WriteProtect");

// Saves environment variables and puts them back when it goes away.
class EnvGuard
{
public:
    // Records each variable's current value and whether it was set at all, so an unset variable
    // and one set to an empty string are restored differently.
    explicit EnvGuard(const QList<QByteArray> &names)
    {
        for (const QByteArray &name : names)
            m_saved.append({name, qgetenv(name.constData()), qEnvironmentVariableIsSet(name.constData())});
    }
    ~EnvGuard()
    {
        // A variable that was unset when saved is removed again rather than set to an empty value.
        for (const Saved &s : m_saved) {
            if (s.wasSet)
                qputenv(s.name.constData(), s.value);
            else
                qunsetenv(s.name.constData());
        }
    }

private:
    struct Saved
    {
        QByteArray name;
        QByteArray value;
        // Needed because qgetenv returns an empty array both for an unset variable and for one set
        // to empty.
        bool wasSet;
    };
    QList<Saved> m_saved;
};

// The result of one probe run. The defaults stay when the probe timed out or crashed, so a later
// comparison with 0 or REG_STATUS_OK then fails.
struct ProbeResult
{
    int exitCode = -1;
    long status = -1;
    quint32 value = 0;
    // Every space-separated word of the output, kept whole for commands that print more than two
    // fields.
    QList<QByteArray> fields;
};

// Runs the probe and waits up to 30 s. The first output word becomes status and the second becomes
// value; output "0 42" gives status 0 and value 42.
ProbeResult runProbe(const QStringList &arguments)
{
    QProcess probe;
    probe.start(QStringLiteral(REGISTRY_PROBE), arguments);
    ProbeResult result;
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = probe.exitCode();
    const QList<QByteArray> fields = probe.readAllStandardOutput().trimmed().split(' ');
    result.fields = fields;
    // trimmed().split on empty output yields one empty field, so the first field's content is
    // checked as well as the list's size.
    if (!fields.isEmpty() && !fields.first().isEmpty())
        result.status = fields.first().toLong();
    if (fields.size() > 1)
        result.value = fields.at(1).toUInt();
    return result;
}

// Maps a hive to the probe's hive argument; any hive other than LocalMachine is passed as "user".
QString hiveArg(RegHive hive)
{
    return hive == RegHive::LocalMachine ? QStringLiteral("machine") : QStringLiteral("user");
}

// Creates (or opens) the key for writing and stores one value.
long writeValue(RegHive hive, const QString &key, const QString &name, quint32 value)
{
    RegKey *handle = nullptr;
    long status = regCreateKeyEx(hive, key, REG_KEY_WRITE, &handle);
    if (status != REG_STATUS_OK)
        return status;
    status = regSetDword(handle, name, value);
    regCloseKey(handle);
    return status;
}

// Opens the key for reading and queries one value. The key is closed whether or not the query
// succeeds, and a failed open's status is returned unchanged.
long readValue(RegHive hive, const QString &key, const QString &name, quint32 *value)
{
    RegKey *handle = nullptr;
    long status = regOpenKeyEx(hive, key, REG_KEY_READ, &handle);
    if (status != REG_STATUS_OK)
        return status;
    status = regQueryDword(handle, name, value);
    regCloseKey(handle);
    return status;
}

// Turns a key path into a QSettings group path, e.g. "A\\B\\C" into "A/B/C". The parameter is a
// copy, so the caller's string is unchanged.
QString asGroup(QString key)
{
    return key.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one look the same.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Lets RegHive serve as a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(RegHive)

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hiveFiles_data();
    void hiveFiles();
    void missingKey_data();
    void missingKey();
    void roundTrip_data();
    void roundTrip();
    void otherProcess_data();
    void otherProcess();
    void concurrentWriters();
    void hiveLockOrdersAccess_data();
    void hiveLockOrdersAccess();
    void nonDwordValues_data();
    void nonDwordValues();
    void namesIgnoreCase();
    void keyWithoutValuesPersists();
    void accessRights_data();
    void accessRights();
    void malformedCalls();
    void unwritableStore_data();
    void unwritableStore();
    void normalUserCannotWriteMachineHive();
    void failedWriteKeepsStoredValue();

private:
    // One temporary directory for the whole run; each test works in its own subfolder of it.
    QTemporaryDir m_tmp;
    // The store folder of the current test: registry1, registry2 and so on.
    QString m_store;
    // Counts tests so every store folder name is new; unwritableStore also uses it to name its
    // blocker file.
    int m_counter = 0;
    // Created in init and reset in cleanup, which puts the three saved variables back.
    std::unique_ptr<EnvGuard> m_env;
    // Each entry is a path and its permission bits from before a test changed them. They are
    // restored in reverse order, so the first mode recorded for a path is the one left in place.
    std::vector<std::pair<QString, mode_t>> m_modesToRestore;
};

// The probe must exist and be executable, or every test that runs it would fail for that reason
// alone.
void TestRegistry::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(QFileInfo(QStringLiteral(REGISTRY_PROBE)).isExecutable());
}

void TestRegistry::init()
{
    // Saves the variables before any test changes them; hiveFiles changes all three.
    m_env = std::make_unique<EnvGuard>(QList<QByteArray>{"LUMARET_REGISTRY_DIR", "XDG_CONFIG_HOME", "HOME"});
    m_store = m_tmp.filePath(QStringLiteral("registry%1").arg(++m_counter));
    // Points both hives at the fresh folder, so no test sees values left by another.
    qputenv("LUMARET_REGISTRY_DIR", QFile::encodeName(m_store));
}

void TestRegistry::cleanup()
{
    // Modes go back before the environment is restored, so the temporary folder can again be
    // written and removed.
    for (auto it = m_modesToRestore.rbegin(); it != m_modesToRestore.rend(); ++it)
        ::chmod(QFile::encodeName(it->first).constData(), it->second);
    m_modesToRestore.clear();
    m_env.reset();
}

void TestRegistry::hiveFiles_data()
{
    QTest::addColumn<QString>("registryDir");
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<RegHive>("hive");
    QTest::addColumn<QString>("expected");

    // The redirect variable wins over XDG_CONFIG_HOME and HOME for both hives, and the file is
    // named after the hive.
    QTest::newRow("redirected machine hive")
        << "/srv/reg" << "/cfg" << "/home/u" << RegHive::LocalMachine << "/srv/reg/HKEY_LOCAL_MACHINE.ini";
    // A trailing slash on the folder gives no doubled separator in the result.
    QTest::newRow("redirected user hive")
        << "/srv/reg/" << "/cfg" << "/home/u" << RegHive::CurrentUser << "/srv/reg/HKEY_CURRENT_USER.ini";
    // Without the redirect, the machine hive lies in a fixed system folder, whatever the user
    // variables say.
    QTest::newRow("machine hive")
        << QString() << "/cfg" << "/home/u" << RegHive::LocalMachine
        << "/var/lib/lumaretassist/registry/HKEY_LOCAL_MACHINE.ini";
    // Without the redirect, the user hive lies below XDG_CONFIG_HOME when that is set.
    QTest::newRow("user hive in XDG config home")
        << QString() << "/cfg" << "/home/u" << RegHive::CurrentUser << "/cfg/Velmora/registry/HKEY_CURRENT_USER.ini";
    // With XDG_CONFIG_HOME unset as well, the user hive falls back to HOME/.config.
    QTest::newRow("user hive without XDG config home")
        << QString() << QString() << "/home/u" << RegHive::CurrentUser
        << "/home/u/.config/Velmora/registry/HKEY_CURRENT_USER.ini";
}

void TestRegistry::hiveFiles()
{
    QFETCH(QString, registryDir);
    QFETCH(QString, configHome);
    QFETCH(QString, home);
    QFETCH(RegHive, hive);
    QFETCH(QString, expected);

    // A null QString in a data row means the variable is removed rather than set to an empty
    // value.
    const auto setOrUnset = [](const char *name, const QString &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    };
    setOrUnset("LUMARET_REGISTRY_DIR", registryDir);
    setOrUnset("XDG_CONFIG_HOME", configHome);
    setOrUnset("HOME", home);
    // Only the computed path is compared; nothing is written in this test.
    QCOMPARE(registryHiveFile(hive), expected);
}

void TestRegistry::missingKey_data()
{
    QTest::addColumn<RegHive>("hive");
    QTest::addColumn<unsigned>("access");
    QTest::addColumn<bool>("createSibling");

    // Each access right alone must still give NOT_FOUND for a missing key. A value under a sibling
    // key must not make the missing key appear either.
    QTest::newRow("machine, read, empty store") << RegHive::LocalMachine << REG_KEY_READ << false;
    QTest::newRow("machine, write, empty store") << RegHive::LocalMachine << REG_KEY_WRITE << false;
    QTest::newRow("user, query, empty store") << RegHive::CurrentUser << REG_KEY_QUERY_VALUE << false;
    QTest::newRow("machine, read, sibling key exists") << RegHive::LocalMachine << REG_KEY_READ << true;
    QTest::newRow("user, write, sibling key exists") << RegHive::CurrentUser << REG_KEY_WRITE << true;
}

void TestRegistry::missingKey()
{
    QFETCH(RegHive, hive);
    QFETCH(unsigned, access);
    QFETCH(bool, createSibling);

    // The sibling shares every level but the last with kPolicyKey, so the parent levels exist
    // while the key itself does not.
    if (createSibling)
        QCOMPARE(writeValue(hive, QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Other"), kPolicyValue, 1), REG_STATUS_OK);

    // A non-null sentinel in the out-parameter. The check below then proves a failed open writes
    // nullptr into it rather than leaving it alone.
    RegKey *key = reinterpret_cast<RegKey *>(quintptr(1));
    QCOMPARE(regOpenKeyEx(hive, kPolicyKey, access, &key), REG_STATUS_NOT_FOUND);
    QVERIFY(key == nullptr);

    // A value in the other hive is not visible here.
    const RegHive other = hive == RegHive::LocalMachine ? RegHive::CurrentUser : RegHive::LocalMachine;
    // The same key and value now exist in the other hive, yet the open in this hive must still
    // fail.
    QCOMPARE(writeValue(other, kPolicyKey, kPolicyValue, 1), REG_STATUS_OK);
    QCOMPARE(regOpenKeyEx(hive, kPolicyKey, access, &key), REG_STATUS_NOT_FOUND);
    QVERIFY(key == nullptr);
}

void TestRegistry::roundTrip_data()
{
    QTest::addColumn<RegHive>("hive");
    QTest::addColumn<QString>("key");
    QTest::addColumn<quint32>("firstValue");
    QTest::addColumn<quint32>("finalValue");

    // Each row writes a first value and then a final one, so the stored value must be replaced,
    // not kept. The "all bits" and "top bit" rows check that all 32 bits survive.
    QTest::newRow("protection on") << RegHive::LocalMachine << kPolicyKey << 0u << 1u;
    QTest::newRow("protection off") << RegHive::LocalMachine << kPolicyKey << 1u << 0u;
    QTest::newRow("all bits") << RegHive::CurrentUser << QStringLiteral("Software\\Velmora") << 7u << 0xFFFFFFFFu;
    QTest::newRow("top bit") << RegHive::LocalMachine << QStringLiteral("A\\B\\C\\D") << 0u << 0x80000000u;
    QTest::newRow("name with spaces") << RegHive::CurrentUser << QStringLiteral("My Key\\Sub Key") << 3u << 0x1234abcdu;
}

void TestRegistry::roundTrip()
{
    QFETCH(RegHive, hive);
    QFETCH(QString, key);
    QFETCH(quint32, firstValue);
    QFETCH(quint32, finalValue);

    // A second value is written between the two writes of the same name, so the final write must
    // update one value without dropping another.
    QCOMPARE(writeValue(hive, key, kPolicyValue, firstValue), REG_STATUS_OK);
    QCOMPARE(writeValue(hive, key, QStringLiteral("Neighbour"), 99u), REG_STATUS_OK);
    QCOMPARE(writeValue(hive, key, kPolicyValue, finalValue), REG_STATUS_OK);

    // Starts away from the expected result, so a read that leaves value untouched cannot pass by
    // chance.
    quint32 value = firstValue + 1;
    QCOMPARE(readValue(hive, key, kPolicyValue, &value), REG_STATUS_OK);
    QCOMPARE(value, finalValue);
    QCOMPARE(readValue(hive, key, QStringLiteral("Neighbour"), &value), REG_STATUS_OK);
    QCOMPARE(value, 99u);

    // The value is in the hive file, under the key path with "/" separators.
    QSettings file(registryHiveFile(hive), QSettings::IniFormat);
    // Stored text is "dword:" followed by eight zero-padded lowercase hex digits: 0x1234abcd
    // becomes "dword:1234abcd" and 1 becomes "dword:00000001".
    QCOMPARE(file.value(asGroup(key) + QLatin1Char('/') + kPolicyValue).toString(),
             QStringLiteral("dword:%1").arg(finalValue, 8, 16, QLatin1Char('0')));
}

void TestRegistry::otherProcess_data()
{
    QTest::addColumn<RegHive>("hive");
    QTest::addColumn<quint32>("value");

    // Rows cover both hives and a value above 2^31, which must survive printing and parsing as
    // unsigned text.
    QTest::newRow("machine, 1") << RegHive::LocalMachine << 1u;
    QTest::newRow("machine, 0") << RegHive::LocalMachine << 0u;
    QTest::newRow("user, large") << RegHive::CurrentUser << 4000000000u;
}

void TestRegistry::otherProcess()
{
    QFETCH(RegHive, hive);
    QFETCH(quint32, value);
    // Always differs from value: 1 gives 0, while 0 and 4000000000 give 1. The final read
    // therefore proves the other process's write arrived.
    const quint32 otherValue = value == 1u ? 0u : 1u;

    // Written here, read by another process.
    QCOMPARE(writeValue(hive, kPolicyKey, kPolicyValue, value), REG_STATUS_OK);
    // Probe arguments are the command, hive, key and value name, followed by the new value for
    // "set".
    ProbeResult probe = runProbe({QStringLiteral("get"), hiveArg(hive), kPolicyKey, kPolicyValue});
    QCOMPARE(probe.exitCode, 0);
    QCOMPARE(probe.status, REG_STATUS_OK);
    QCOMPARE(probe.value, value);

    // Written by another process after this one has read the old value.
    quint32 seen = 0;
    // This process reads the key before the probe changes it, so a copy kept from this read would
    // make the last comparison fail.
    QCOMPARE(readValue(hive, kPolicyKey, kPolicyValue, &seen), REG_STATUS_OK);
    QCOMPARE(seen, value);
    probe = runProbe({QStringLiteral("set"), hiveArg(hive), kPolicyKey, kPolicyValue, QString::number(otherValue)});
    QCOMPARE(probe.exitCode, 0);
    QCOMPARE(probe.status, REG_STATUS_OK);
    QCOMPARE(readValue(hive, kPolicyKey, kPolicyValue, &seen), REG_STATUS_OK);
    QCOMPARE(seen, otherValue);
}

void TestRegistry::concurrentWriters()
{
    // Several processes writing different values into one hive at once must
    // not lose each other's values. Lost updates depend on timing, so several
    // rounds run, each on a key of its own.
    const int rounds = 6;
    // All eight probes are started before any is waited for, so their writes can overlap.
    const int writers = 8;
    for (int round = 0; round < rounds; ++round) {
        const QString key = kPolicyKey + QStringLiteral("\\Round%1").arg(round);
        std::vector<std::unique_ptr<QProcess>> processes;
        // Writer i sets its own value name to 100 + i, e.g. Value3 = 103. A lost update then shows
        // up as a missing or wrong value.
        for (int i = 0; i < writers; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral(REGISTRY_PROBE),
                           {QStringLiteral("set"), QStringLiteral("machine"), key, QStringLiteral("Value%1").arg(i),
                            QString::number(100 + i)});
            processes.push_back(std::move(process));
        }
        for (auto &process : processes) {
            QVERIFY(process->waitForFinished(30000));
            QCOMPARE(process->exitCode(), 0);
            // The probe's whole output must be the single word "0".
            QCOMPARE(process->readAllStandardOutput().trimmed(), QByteArray("0"));
        }
        // All eight values must be present once every writer has finished.
        for (int i = 0; i < writers; ++i) {
            quint32 value = 0;
            QCOMPARE(readValue(RegHive::LocalMachine, key, QStringLiteral("Value%1").arg(i), &value), REG_STATUS_OK);
            QCOMPARE(value, quint32(100 + i));
        }
    }
}

void TestRegistry::hiveLockOrdersAccess_data()
{
    QTest::addColumn<bool>("heldExclusive");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("waits");

    // Only two shared holders run side by side. An exclusive holder, or a writer facing a shared
    // one, must make the probe wait.
    QTest::newRow("writer waits for a writer") << true << "set" << true;
    QTest::newRow("reader waits for a writer") << true << "get" << true;
    QTest::newRow("writer waits for a reader") << false << "set" << true;
    QTest::newRow("readers share") << false << "get" << false;
}

void TestRegistry::hiveLockOrdersAccess()
{
    // Readers and writers of a hive take turns through a lock on the hive's
    // folder, so no process reads a file that another one is replacing.
    QFETCH(bool, heldExclusive);
    QFETCH(QString, command);
    QFETCH(bool, waits);

    // Stores 0 first, so the hive file exists and the value a waiting writer would change is
    // known.
    QCOMPARE(writeValue(RegHive::LocalMachine, kPolicyKey, kPolicyValue, 0u), REG_STATUS_OK);
    // O_CLOEXEC keeps the locked descriptor out of the probe child, where it would keep the lock
    // alive after the close below.
    const int fd = ::open(QFile::encodeName(m_store).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // Takes the lock on the store folder itself, the folder whose lock the comment above says
    // readers and writers use.
    QCOMPARE(::flock(fd, heldExclusive ? LOCK_EX : LOCK_SH), 0);

    QStringList arguments{command, QStringLiteral("machine"), kPolicyKey, kPolicyValue};
    if (command == QLatin1String("set"))
        arguments << QStringLiteral("1");
    QProcess probe;
    probe.start(QStringLiteral(REGISTRY_PROBE), arguments);
    QVERIFY(probe.waitForStarted(15000));
    // A probe expected to wait gets 1.5 s to show it is blocked; one expected to run gets 15 s to
    // finish.
    const bool finishedWhileHeld = probe.waitForFinished(waits ? 1500 : 15000);
    // Read while the lock is still held, so a blocked writer must not yet have changed the file.
    const QByteArray stored = fileBytes(registryHiveFile(RegHive::LocalMachine));
    ::close(fd);
    // The probe must have finished exactly when it was not expected to wait.
    QCOMPARE(finishedWhileHeld, !waits);
    QVERIFY(stored.contains("dword:00000000"));

    // Closing the descriptor released the lock, so a blocked probe now runs to its end.
    QVERIFY(probe.state() == QProcess::NotRunning || probe.waitForFinished(15000));
    QCOMPARE(probe.exitCode(), 0);
    // startsWith rather than equality, since "get" prints the value after the status.
    QVERIFY(probe.readAllStandardOutput().startsWith("0"));
    quint32 value = 9;
    QCOMPARE(readValue(RegHive::LocalMachine, kPolicyKey, kPolicyValue, &value), REG_STATUS_OK);
    // Once the lock is gone, a "set" has stored 1, while a "get" changed nothing.
    QCOMPARE(value, command == QLatin1String("set") ? 1u : 0u);
}

void TestRegistry::nonDwordValues_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<long>("status");
    QTest::addColumn<quint32>("value");

    // Only the exact dword form is accepted. "dword:100000001" has nine hex digits, more than 32
    // bits hold, and a list is refused even though its first element looks right.
    QTest::newRow("dword") << QVariant(QStringLiteral("dword:0000002a")) << REG_STATUS_OK << 42u;
    QTest::newRow("plain text number") << QVariant(QStringLiteral("1")) << REG_STATUS_NOT_FOUND << 0u;
    QTest::newRow("text") << QVariant(QStringLiteral("on")) << REG_STATUS_NOT_FOUND << 0u;
    QTest::newRow("dword without digits") << QVariant(QStringLiteral("dword:")) << REG_STATUS_NOT_FOUND << 0u;
    QTest::newRow("dword not hex") << QVariant(QStringLiteral("dword:xyz")) << REG_STATUS_NOT_FOUND << 0u;
    QTest::newRow("dword too long") << QVariant(QStringLiteral("dword:100000001")) << REG_STATUS_NOT_FOUND << 0u;
    QTest::newRow("list") << QVariant(QStringList{QStringLiteral("dword:00000001"), QStringLiteral("x")})
                          << REG_STATUS_NOT_FOUND << 0u;
    QTest::newRow("absent") << QVariant() << REG_STATUS_NOT_FOUND << 0u;
}

void TestRegistry::nonDwordValues()
{
    QFETCH(QVariant, stored);
    QFETCH(long, status);
    QFETCH(quint32, value);

    // Another value is written first so the key exists, and every failing row fails at the value
    // rather than at the key.
    QCOMPARE(writeValue(RegHive::LocalMachine, kPolicyKey, QStringLiteral("Other"), 5u), REG_STATUS_OK);
    // The invalid QVariant of the "absent" row writes nothing, so the value is simply missing.
    if (stored.isValid()) {
        QSettings file(registryHiveFile(RegHive::LocalMachine), QSettings::IniFormat);
        // QSettings writes the raw entry without going through regSetDword, so malformed text
        // reaches the hive file.
        file.setValue(asGroup(kPolicyKey) + QLatin1Char('/') + kPolicyValue, stored);
        file.sync();
        QCOMPARE(file.status(), QSettings::NoError);
    }
    // Sentinel: a failed query must leave the output untouched.
    quint32 read = 7777u;
    QCOMPARE(readValue(RegHive::LocalMachine, kPolicyKey, kPolicyValue, &read), status);
    if (status == REG_STATUS_OK)
        QCOMPARE(read, value);
    else
        QCOMPARE(read, 7777u);
}

void TestRegistry::namesIgnoreCase()
{
    QCOMPARE(writeValue(RegHive::LocalMachine, kPolicyKey, kPolicyValue, 1u), REG_STATUS_OK);

    RegKey *key = nullptr;
    // Key path in upper case, opened for both read and write.
    QCOMPARE(regOpenKeyEx(RegHive::LocalMachine, kPolicyKey.toUpper(), REG_KEY_READ | REG_KEY_WRITE, &key), REG_STATUS_OK);
    quint32 value = 0;
    // The value name in lower case still finds WriteProtect.
    QCOMPARE(regQueryDword(key, QStringLiteral("writeprotect"), &value), REG_STATUS_OK);
    QCOMPARE(value, 1u);
    // The upper-case name must update the existing entry rather than add a second one.
    QCOMPARE(regSetDword(key, QStringLiteral("WRITEPROTECT"), 0u), REG_STATUS_OK);
    QCOMPARE(regCloseKey(key), REG_STATUS_OK);

    // Still one key and one value, in the spelling first stored.
    QSettings file(registryHiveFile(RegHive::LocalMachine), QSettings::IniFormat);
    // One top-level group only, so the upper-case path did not create a second tree.
    QCOMPARE(file.childGroups(), QStringList{QStringLiteral("SYSTEM")});
    file.beginGroup(asGroup(kPolicyKey));
    QVERIFY(file.childKeys().contains(kPolicyValue));
    QVERIFY(!file.childKeys().contains(QStringLiteral("WRITEPROTECT")));
    // The value holds the 0 written through the upper-case name.
    QCOMPARE(file.value(kPolicyValue).toString(), QStringLiteral("dword:00000000"));
}

void TestRegistry::keyWithoutValuesPersists()
{
    RegKey *key = nullptr;
    // Leading, doubled and trailing backslashes are given on purpose; the file check below expects
    // them folded into Alpha/Beta/Gamma.
    QCOMPARE(regCreateKeyEx(RegHive::CurrentUser, QStringLiteral("\\Alpha\\\\Beta\\Gamma\\"), REG_KEY_WRITE, &key),
             REG_STATUS_OK);
    QVERIFY(key != nullptr);
    // Closing a key created without values must still leave it in the hive file.
    QCOMPARE(regCloseKey(key), REG_STATUS_OK);

    // The key and its parents exist afterwards, for a fresh reader too.
    QSettings file(registryHiveFile(RegHive::CurrentUser), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Alpha/Beta"));
    // Gamma is the only child of Alpha/Beta, so the extra separators produced no empty levels.
    QCOMPARE(file.childGroups(), QStringList{QStringLiteral("Gamma")});
    file.endGroup();

    // Every level opens, and none holds the value.
    for (const QString &path : {QStringLiteral("Alpha"), QStringLiteral("Alpha\\Beta"), QStringLiteral("Alpha\\Beta\\Gamma")}) {
        key = nullptr;
        QCOMPARE(regOpenKeyEx(RegHive::CurrentUser, path, REG_KEY_READ, &key), REG_STATUS_OK);
        QVERIFY(key != nullptr);
        quint32 value = 0;
        QCOMPARE(regQueryDword(key, kPolicyValue, &value), REG_STATUS_NOT_FOUND);
        regCloseKey(key);
    }
    key = nullptr;
    // A level below the created key does not exist.
    QCOMPARE(regOpenKeyEx(RegHive::CurrentUser, QStringLiteral("Alpha\\Beta\\Gamma\\Delta"), REG_KEY_READ, &key),
             REG_STATUS_NOT_FOUND);
    // The other hive does not see the key.
    QCOMPARE(regOpenKeyEx(RegHive::LocalMachine, QStringLiteral("Alpha"), REG_KEY_READ, &key), REG_STATUS_NOT_FOUND);

    // Creating an existing key opens it and keeps its values.
    QCOMPARE(writeValue(RegHive::CurrentUser, QStringLiteral("Alpha\\Beta"), kPolicyValue, 1u), REG_STATUS_OK);
    // Creating an existing key with read access returns OK and a handle that can query the stored
    // value.
    QCOMPARE(regCreateKeyEx(RegHive::CurrentUser, QStringLiteral("Alpha\\Beta"), REG_KEY_READ, &key), REG_STATUS_OK);
    quint32 value = 0;
    QCOMPARE(regQueryDword(key, kPolicyValue, &value), REG_STATUS_OK);
    QCOMPARE(value, 1u);
    regCloseKey(key);
}

void TestRegistry::accessRights_data()
{
    QTest::addColumn<unsigned>("access");
    QTest::addColumn<long>("queryStatus");
    QTest::addColumn<long>("setStatus");

    // Query and read rights allow queries, and write allows sets. The 64-bit view flag changes
    // neither, and create-subkey alone allows neither.
    QTest::newRow("query only") << REG_KEY_QUERY_VALUE << REG_STATUS_OK << REG_STATUS_ACCESS_DENIED;
    QTest::newRow("read") << REG_KEY_READ << REG_STATUS_OK << REG_STATUS_ACCESS_DENIED;
    QTest::newRow("read, 64-bit view") << (REG_KEY_READ | REG_KEY_WOW64_64KEY) << REG_STATUS_OK
                                       << REG_STATUS_ACCESS_DENIED;
    QTest::newRow("write") << REG_KEY_WRITE << REG_STATUS_ACCESS_DENIED << REG_STATUS_OK;
    QTest::newRow("create subkey only") << REG_KEY_CREATE_SUB_KEY << REG_STATUS_ACCESS_DENIED
                                        << REG_STATUS_ACCESS_DENIED;
    QTest::newRow("read and write, 64-bit view") << (REG_KEY_READ | REG_KEY_WRITE | REG_KEY_WOW64_64KEY)
                                                 << REG_STATUS_OK << REG_STATUS_OK;
}

void TestRegistry::accessRights()
{
    QFETCH(unsigned, access);
    QFETCH(long, queryStatus);
    QFETCH(long, setStatus);

    QCOMPARE(writeValue(RegHive::LocalMachine, kPolicyKey, kPolicyValue, 1u), REG_STATUS_OK);
    RegKey *key = nullptr;
    // The open succeeds for every combination of rights; refusals come only from the query and the
    // set.
    QCOMPARE(regOpenKeyEx(RegHive::LocalMachine, kPolicyKey, access, &key), REG_STATUS_OK);
    quint32 value = 0;
    QCOMPARE(regQueryDword(key, kPolicyValue, &value), queryStatus);
    if (queryStatus == REG_STATUS_OK)
        QCOMPARE(value, 1u);
    // A refused set returns ACCESS_DENIED and leaves the stored 1 in place.
    QCOMPARE(regSetDword(key, kPolicyValue, 0u), setStatus);
    QCOMPARE(regCloseKey(key), REG_STATUS_OK);

    QCOMPARE(readValue(RegHive::LocalMachine, kPolicyKey, kPolicyValue, &value), REG_STATUS_OK);
    // The fresh read expects 1 after a denied set and 0 after an allowed one.
    QCOMPARE(value, setStatus == REG_STATUS_OK ? 0u : 1u);
}

void TestRegistry::malformedCalls()
{
    // This test process is not reported as a 32-bit process on a 64-bit system.
    QVERIFY(!isWow64Process());
    quint32 value = 0;
    // A null handle gives INVALID_HANDLE for query, set and close, while a null out-pointer makes
    // open and create give INVALID_PARAMETER.
    QCOMPARE(regQueryDword(nullptr, kPolicyValue, &value), REG_STATUS_INVALID_HANDLE);
    QCOMPARE(regSetDword(nullptr, kPolicyValue, 1u), REG_STATUS_INVALID_HANDLE);
    QCOMPARE(regCloseKey(nullptr), REG_STATUS_INVALID_HANDLE);
    QCOMPARE(regOpenKeyEx(RegHive::LocalMachine, kPolicyKey, REG_KEY_READ, nullptr), REG_STATUS_INVALID_PARAMETER);
    QCOMPARE(regCreateKeyEx(RegHive::LocalMachine, kPolicyKey, REG_KEY_WRITE, nullptr), REG_STATUS_INVALID_PARAMETER);

    RegKey *key = nullptr;
    QCOMPARE(regCreateKeyEx(RegHive::LocalMachine, kPolicyKey, REG_KEY_READ | REG_KEY_WRITE, &key), REG_STATUS_OK);
    // A null result pointer is refused even on a valid handle.
    QCOMPARE(regQueryDword(key, kPolicyValue, nullptr), REG_STATUS_INVALID_PARAMETER);
    // Names the store cannot hold are refused, and the key marker is no value.
    for (const QString &name : {QString(), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("@KEY")})
        QCOMPARE(regSetDword(key, name, 1u), REG_STATUS_INVALID_PARAMETER);
    // The key marker is matched without regard to case: querying "@key" finds no value.
    QCOMPARE(regQueryDword(key, QStringLiteral("@key"), &value), REG_STATUS_NOT_FOUND);
    QCOMPARE(regCloseKey(key), REG_STATUS_OK);
}

void TestRegistry::unwritableStore_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<long>("openStatus");

    // Each of these fails for root as well.
    QTest::newRow("folder below a regular file") << "file-parent" << REG_STATUS_NOT_FOUND;
    // A folder where the hive file should be makes the later opens report ACCESS_DENIED rather
    // than NOT_FOUND.
    QTest::newRow("hive file is a folder") << "folder-hive" << REG_STATUS_ACCESS_DENIED;
    QTest::newRow("folder in a pseudo file system") << "proc" << REG_STATUS_NOT_FOUND;
}

void TestRegistry::unwritableStore()
{
    QFETCH(QString, setup);
    QFETCH(long, openStatus);

    QString dir;
    if (setup == QLatin1String("file-parent")) {
        // A regular file named like a folder, so a store folder below it can never be created.
        QFile blocker(m_tmp.filePath(QStringLiteral("blocker%1").arg(m_counter)));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        dir = blocker.fileName() + QStringLiteral("/registry");
    } else if (setup == QLatin1String("folder-hive")) {
        dir = m_store;
        // Makes the hive path a folder, so no hive file can be written there.
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/HKEY_LOCAL_MACHINE.ini")));
    } else {
        // A pseudo file system folder that cannot take new files.
        dir = QStringLiteral("/proc/self");
    }
    qputenv("LUMARET_REGISTRY_DIR", QFile::encodeName(dir));
    // Taken after the variable is set, so it names the hive inside the unusable folder.
    const QString hiveFile = registryHiveFile(RegHive::LocalMachine);

    // Non-null sentinel, as in missingKey, to show the failed creation writes nullptr.
    RegKey *key = reinterpret_cast<RegKey *>(quintptr(1));
    QCOMPARE(regCreateKeyEx(RegHive::LocalMachine, kPolicyKey, REG_KEY_WRITE, &key), REG_STATUS_ACCESS_DENIED);
    QVERIFY(key == nullptr);
    // The failed creation left no key behind, not even in this process.
    QCOMPARE(regOpenKeyEx(RegHive::LocalMachine, kPolicyKey, REG_KEY_WRITE, &key), openStatus);
    QCOMPARE(regOpenKeyEx(RegHive::LocalMachine, kPolicyKey, REG_KEY_READ, &key), openStatus);
    QVERIFY(key == nullptr);
    // No regular hive file exists afterwards, whether the path is missing or is the folder made
    // above.
    QVERIFY(!QFileInfo(hiveFile).isFile());
}

void TestRegistry::normalUserCannotWriteMachineHive()
{
    // As on Windows, a process without administrator rights reads the machine
    // hive but cannot change it. As root the probe runs as "nobody"; otherwise
    // the store is made read-only for us.
    const bool root = ::geteuid() == 0;
    // Stores 0 as this process, so the hive file exists before any rights are taken away.
    QCOMPARE(writeValue(RegHive::LocalMachine, kPolicyKey, kPolicyValue, 0u), REG_STATUS_OK);
    const QString hiveFile = registryHiveFile(RegHive::LocalMachine);
    const QByteArray before = fileBytes(hiveFile);
    // An empty result would also mean a missing file, which fileBytes cannot tell apart.
    QVERIFY(!before.isEmpty());

    // Records a path's permission bits (07777 drops the file type bits) before changing them, then
    // adds and removes bits. It returns false when stat or chmod fails.
    const auto addMode = [this](const QString &path, mode_t add, mode_t remove) {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        m_modesToRestore.emplace_back(path, st.st_mode & 07777);
        return ::chmod(QFile::encodeName(path).constData(), ((st.st_mode & 07777) | add) & ~remove) == 0;
    };
    QStringList prefix;
    if (root) {
        // Let "nobody" reach the store through our private temporary folders.
        const QString top = QDir(QDir::tempPath()).canonicalPath();
        QString dir = QFileInfo(m_store).canonicalFilePath();
        // Walks from the store up to the temporary root, giving each folder execute-for-others.
        // For /tmp/x/registry7, the bit goes on registry7, then x, then /tmp, where the loop
        // stops.
        while (!dir.isEmpty() && (dir == top || dir.startsWith(top + QLatin1Char('/')))) {
            QVERIFY(addMode(dir, S_IXOTH, 0));
            if (dir == top)
                break;
            dir = QFileInfo(dir).absolutePath();
        }
        // Makes the probe run as "nobody", as the comment above describes.
        prefix << QStringLiteral("--as-nobody");
    } else {
        // For a normal user, the write bits are removed from the hive file and its folder, so
        // neither rewriting the file nor creating one beside it is allowed.
        QVERIFY(addMode(hiveFile, 0, S_IWUSR | S_IWGRP | S_IWOTH));
        QVERIFY(addMode(m_store, 0, S_IWUSR | S_IWGRP | S_IWOTH));
    }

    ProbeResult probe = runProbe(prefix + QStringList{QStringLiteral("get"), QStringLiteral("machine"), kPolicyKey, kPolicyValue});
    // Exit code 77 from the probe means the switch to nobody failed, and the test is skipped
    // rather than failed.
    if (probe.exitCode == 77)
        QSKIP("cannot switch to the user nobody here");
    QCOMPARE(probe.exitCode, 0);
    QCOMPARE(probe.status, REG_STATUS_OK);
    QCOMPARE(probe.value, 0u);

    // Changing an existing value is refused.
    probe = runProbe(prefix + QStringList{QStringLiteral("set"), QStringLiteral("machine"), kPolicyKey, kPolicyValue, QStringLiteral("1")});
    QCOMPARE(probe.exitCode, 0);
    QCOMPARE(probe.status, REG_STATUS_ACCESS_DENIED);
    // Creating a new key is refused too.
    probe = runProbe(prefix + QStringList{QStringLiteral("set"), QStringLiteral("machine"), QStringLiteral("SYSTEM\\New"), kPolicyValue, QStringLiteral("1")});
    QCOMPARE(probe.exitCode, 0);
    QCOMPARE(probe.status, REG_STATUS_ACCESS_DENIED);

    // The file is byte for byte as it was before.
    QCOMPARE(fileBytes(hiveFile), before);
    quint32 value = 9;
    QCOMPARE(readValue(RegHive::LocalMachine, kPolicyKey, kPolicyValue, &value), REG_STATUS_OK);
    QCOMPARE(value, 0u);
}

void TestRegistry::failedWriteKeepsStoredValue()
{
    // The store looks writable but the write itself fails (here: a file size
    // limit on the writing process, which holds for root too). The set
    // reports 5, the file is untouched, and the writer itself goes on reading
    // the old value rather than the one that never reached the disk.
    QCOMPARE(writeValue(RegHive::LocalMachine, kPolicyKey, kPolicyValue, 0u), REG_STATUS_OK);
    // Eight padding values make the hive file larger than 64 bytes, so a 32-byte file size limit
    // stops any full rewrite of it.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(writeValue(RegHive::LocalMachine, QStringLiteral("SYSTEM\\Padding"), QStringLiteral("Value%1").arg(i), 1u),
                 REG_STATUS_OK);
    const QString hiveFile = registryHiveFile(RegHive::LocalMachine);
    const QByteArray before = fileBytes(hiveFile);
    QVERIFY(before.size() > 64);

    // setget sets and then reads back within one probe process, which carries the file size limit.
    const ProbeResult probe = runProbe({QStringLiteral("--fsize-limit"), QStringLiteral("32"), QStringLiteral("setget"),
                                        QStringLiteral("machine"), kPolicyKey, kPolicyValue, QStringLiteral("1")});
    QCOMPARE(probe.exitCode, 0);
    // Set status 5, then the same process reads the old 0, as the comment above states.
    QCOMPARE(probe.fields, (QList<QByteArray>{"5", "0", "0"}));
    QCOMPARE(fileBytes(hiveFile), before);

    // The same limit on a new hive: creating the key fails and leaves no key.
    const ProbeResult fresh = runProbe({QStringLiteral("--fsize-limit"), QStringLiteral("4"), QStringLiteral("setget"),
                                        QStringLiteral("user"), kPolicyKey, kPolicyValue, QStringLiteral("1")});
    QCOMPARE(fresh.exitCode, 0);
    // On the empty user hive the set fails the same way, and the read that follows in the probe
    // fails as well.
    QCOMPARE(fresh.fields, (QList<QByteArray>{"5", "2", "0"}));
    RegKey *key = nullptr;
    // This process finds no key either.
    QCOMPARE(regOpenKeyEx(RegHive::CurrentUser, kPolicyKey, REG_KEY_READ, &key), REG_STATUS_NOT_FOUND);
}

// Test main without a GUI application object.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
