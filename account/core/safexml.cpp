/*
 * Screens XML in one streaming pass for size, depth and declarations before any DOM tree is built
 * from it.
 */
#include "account/core/safexml.h"

#include <QDomDocument>
#include <QIODevice>
#include <QXmlStreamReader>

namespace SafeXml {

bool isAcceptable(const QByteArray &xml)
{
    if (xml.isEmpty() || xml.size() > kMaxBytes)
        return false;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        // Any DTD or entity reference ends the check at once, whatever follows.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        case QXmlStreamReader::StartElement:
            // Depth counts open elements: the 65th nested start tag fails.
            if (++depth > kMaxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

bool parse(const QByteArray &xml, QDomDocument &document)
{
    if (!isAcceptable(xml))
        return false;
    QDomDocument parsed;
    if (!parsed.setContent(xml))
        return false;
    // Assigned only after success, so a failed parse leaves the caller's document as it was.
    document = parsed;
    return true;
}

QByteArray readLimited(QIODevice &device)
{
    return device.read(kMaxBytes + 1);
}

} // namespace SafeXml
