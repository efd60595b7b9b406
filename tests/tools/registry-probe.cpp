// Helper process for the registry tests: reads or writes one DWORD value in a
// hive from outside the test process, optionally as the unprivileged user
// "nobody".
//
//   registry_probe [--as-nobody] get <user|machine> <key> <name>
//       prints "<status> <value>"
//   registry_probe [--as-nobody] set <user|machine> <key> <name> <value>
//       opens the key for writing (creating it when missing), prints "<status>"
//   registry_probe [--fsize-limit <bytes>] setget <user|machine> <key> <name> <value>
//       like set, then reads the value back in the same process, prints
//       "<set status> <get status> <value>"
//
// --fsize-limit makes every file write beyond that size fail, whoever runs it.
//
// Exit code 0 after printing; 77 when dropping privileges failed; 64 for a
// malformed command line.
#include "platform/registry/registry.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

static long getValue(RegHive hive, const QString &key, const QString &name, quint32 *value)
{
    RegKey *handle = nullptr;
    long status = regOpenKeyEx(hive, key, REG_KEY_READ, &handle);
    if (status == REG_STATUS_OK) {
        status = regQueryDword(handle, name, value);
        regCloseKey(handle);
    }
    return status;
}

static long setValue(RegHive hive, const QString &key, const QString &name, quint32 value)
{
    RegKey *handle = nullptr;
    long status = regOpenKeyEx(hive, key, REG_KEY_WRITE, &handle);
    if (status != REG_STATUS_OK)
        status = regCreateKeyEx(hive, key, REG_KEY_WRITE, &handle);
    if (status == REG_STATUS_OK) {
        status = regSetDword(handle, name, value);
        regCloseKey(handle);
    }
    return status;
}

int main(int argc, char **argv)
{
    int first = 1;
    if (argc > first && std::strcmp(argv[first], "--as-nobody") == 0) {
        const gid_t nogroup = 65534;
        if (::setgroups(1, &nogroup) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 77;
        ++first;
    } else if (argc > first + 1 && std::strcmp(argv[first], "--fsize-limit") == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = QByteArray(argv[first + 1]).toULongLong();
        const rlimit fileSize{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            return 77;
        first += 2;
    }
    if (argc - first < 4)
        return 64;

    const QByteArray command = argv[first];
    const RegHive hive = std::strcmp(argv[first + 1], "machine") == 0 ? RegHive::LocalMachine : RegHive::CurrentUser;
    const QString key = QString::fromLocal8Bit(argv[first + 2]);
    const QString name = QString::fromLocal8Bit(argv[first + 3]);

    if (command == "get") {
        quint32 value = 0;
        const long status = getValue(hive, key, name, &value);
        std::printf("%ld %u\n", status, value);
        return 0;
    }
    if (command == "set" && argc - first >= 5) {
        std::printf("%ld\n", setValue(hive, key, name, QByteArray(argv[first + 4]).toUInt()));
        return 0;
    }
    if (command == "setget" && argc - first >= 5) {
        const long setStatus = setValue(hive, key, name, QByteArray(argv[first + 4]).toUInt());
        quint32 value = 0;
        const long getStatus = getValue(hive, key, name, &value);
        std::printf("%ld %ld %u\n", setStatus, getStatus, value);
        return 0;
    }
    return 64;
}
