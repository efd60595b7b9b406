#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>

class QNetworkRequest;

// Limits put on every exchange with the online services: what a server sends
// is bounded in size and time before anything reads it.
namespace ReplyGuard {

// Largest body taken for a JSON or XML reply, and for a picture.
constexpr qint64 kTextBytes = 1024 * 1024;
constexpr qint64 kPictureBytes = 10 * 1024 * 1024;

// Redirects are never followed: a 3xx is a failed request, not an answer.
void prepare(QNetworkRequest &request);

// Aborts the reply as soon as its announced or received body passes maxBytes,
// or when totalMs have passed since this call, however slowly the bytes come.
// Call it in the reply's thread right after get() or post() (a body given as
// a QByteArray), before that thread runs its event loop again.
void guard(QNetworkReply *reply, qint64 maxBytes, int totalMs);

// True when the reply ended as an answer: no network or HTTP error, not a
// redirect, not aborted by its guard.
bool succeeded(const QNetworkReply *reply);
// The error to report for a reply that did not succeed.
QNetworkReply::NetworkError failure(const QNetworkReply *reply);

// The body of a finished reply, at most maxBytes; empty (and *ok false) when
// the reply failed or held more.
QByteArray readBody(QNetworkReply *reply, qint64 maxBytes, bool *ok = nullptr);

// Credentials go only over TLS, or in the clear to this computer itself.
bool allowsCredentials(const QUrl &url);

} // namespace ReplyGuard
