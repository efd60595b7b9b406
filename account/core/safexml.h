#pragma once

#include <QByteArray>

class QDomDocument;
class QIODevice;

// XML from a server (or from a copy of what a server sent) is checked with a
// streaming reader before a document tree is built from it: a deep tree would
// overflow the parser's stack, a document type could declare entities that
// expand without end.
namespace SafeXml {

constexpr int kMaxDepth = 64;
constexpr qint64 kMaxBytes = 1024 * 1024;

// True for a well-formed document of at most kMaxBytes, nested at most
// kMaxDepth elements deep, without a document type declaration.
bool isAcceptable(const QByteArray &xml);

// Builds the tree of an acceptable document; false (document untouched)
// otherwise.
bool parse(const QByteArray &xml, QDomDocument &document);

// Reads at most kMaxBytes + 1 from a device: a longer file is refused by
// isAcceptable without being read whole.
QByteArray readLimited(QIODevice &device);

} // namespace SafeXml
