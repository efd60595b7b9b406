#pragma once

#include <QString>

// A small registry in the shape of the Windows calls the program was written
// against. Each hive is one INI file; a key path such as "A\B\C" is the group
// "A/B/C" in that file. Key and value names compare without regard to case, as
// on Windows. Only DWORD values are supported; they are stored as text
// "dword:xxxxxxxx" so a value of any other type reads as absent.
//
// Where the hives live: the machine hive in /var/lib/lumaretassist/registry/
// (writable by root only, so writing it needs administrator rights as on
// Windows), the user hive in $XDG_CONFIG_HOME/Velmora/registry/ (or
// ~/.config/Velmora/registry/). When LUMARET_REGISTRY_DIR is set, both hives
// are kept in that folder instead.

enum class RegHive { CurrentUser, LocalMachine };

constexpr long REG_STATUS_OK = 0, REG_STATUS_NOT_FOUND = 2, REG_STATUS_ACCESS_DENIED = 5;
// Further Win32 codes this layer may return for calls that are malformed.
constexpr long REG_STATUS_INVALID_HANDLE = 6, REG_STATUS_INVALID_PARAMETER = 87;

constexpr unsigned REG_KEY_QUERY_VALUE = 0x0001, REG_KEY_SET_VALUE = 0x0002, REG_KEY_CREATE_SUB_KEY = 0x0004,
                   REG_KEY_WOW64_64KEY = 0x0100, REG_KEY_READ = 0x20019, REG_KEY_WRITE = 0x20006;

struct RegKey; // opaque handle

// Opens an existing key. Returns 2 when the key does not exist, 5 when write
// access (set value / create subkey) is asked and the hive store is not
// writable, or when the hive cannot be read.
long regOpenKeyEx(RegHive hive, const QString &subKey, unsigned access, RegKey **out);

// Opens the key, creating it and any missing parent keys. Returns 5 when the
// key has to be created, or write access is asked, and the store is not
// writable or the write fails.
long regCreateKeyEx(RegHive hive, const QString &subKey, unsigned access, RegKey **out);

// Reads a DWORD value. 2 when the value is absent or not a DWORD; 5 when the
// handle lacks the query right.
long regQueryDword(RegKey *key, const QString &name, quint32 *value);

// Writes a DWORD value and makes sure it reached the disk. 5 when the handle
// lacks the set right or the write fails; the stored value is then unchanged.
long regSetDword(RegKey *key, const QString &name, quint32 value);

// Frees the handle. 0, or 6 for a null handle.
long regCloseKey(RegKey *key);

// Whether this is a 32-bit process on a 64-bit system; never on this platform.
bool isWow64Process();

// The file that holds the given hive.
QString registryHiveFile(RegHive hive);
