#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The account service's conventions shared by the manager and the dialogs:
// how a result code is read, which accounts are well formed, how the image
// code is compared.
namespace AccountProtocol {

// Codes the client gives itself: no JSON object came back, or an object
// without "errorcode".
constexpr int kNoReply = -1;
constexpr int kNoCode = -2;

// "errorcode" as a JSON number is that number; as text, blanks are dropped
// and it is read in base 10. Anything else, a missing member included, is
// kNoCode, never 0 (which means success).
int parseErrorCode(const QJsonObject &reply);

// The result code of a reply body: kNoReply for an empty or non-object body,
// else parseErrorCode. The object is handed back through *reply when given.
int replyCode(const QByteArray &body, QJsonObject *reply = nullptr);

// The SMS code of a reply's "validate" member: text as is, a number as its
// shortest decimal text, anything else empty.
QString validateText(const QJsonValue &value);

bool isEmailAccount(const QString &account);
// A mobile number ("1" and ten digits) or an e-mail address, matched as a
// whole and case-insensitively, exactly as the service's clients always have
// (the dots of the address pattern match any character).
bool isPhoneNumber(const QString &account);
bool isWellFormedAccount(const QString &account);

// The typed image code against the shown one: blanks and case do not count.
bool imageCodeMatches(const QString &typed, const QString &shown);

// Whether a name sent by a server may become a file in one of the program's
// cache folders: a plain file name of at most 255 characters, without folder
// separators, drive colon or NUL, not "." or "..", and none of the program's
// own files there (lists, counters, advertisement configuration).
bool isSafeCacheName(const QString &name);

// Compares two dotted version texts group by group from the left, each group
// as a number (missing groups and groups that are no number count 0):
// negative, 0 or positive as a is older than, equal to or newer than b.
int compareVersions(const QString &a, const QString &b);

} // namespace AccountProtocol
