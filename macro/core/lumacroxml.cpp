/*
 * Writes a list of macros as an MA XML document and reads such documents back, handing each parsed
 * macro to a callback as an sMacro. Saving goes through QSaveFile, so the target is replaced only
 * after a full write. Reading feeds the file to QXmlStreamReader in 64 KB chunks. Each chunk first
 * passes through MarkupScanner, which may cut it short and so end the read. Element depth is
 * counted so that only Macro, Macroline and their text and info children are taken.
 * LuMacroFileParseThread runs readFile on its own QThread and reports macros, failure and
 * completion by signals.
 */
#include "macro/core/lumacroxml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace {

const char kXsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";
const char kMaNamespace[] = "http://schemas.malighting.de/grandma2/xml/MA";
const char kMaSchemaLocation[] = "http://schemas.malighting.de/grandma2/xml/MA "
                                 "http://schemas.malighting.de/grandma2/xml/3.2.2/MA.xsd";

// A command is one console line: a line break inside it would reach the
// console as a second command, other control characters as garbage.
QString cleanCommand(const QString &text)
{
    // The common case, a line with no control character, returns the input unchanged without
    // building a new string.
    const bool clean = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() != 0x7f;
    });
    if (clean)
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Example: "Go\r\nCue 1\tx" becomes "Go  Cue 1 x", with CR and LF each turned into a
        // space; other control characters and DEL are dropped.
        if (u == '\r' || u == '\n' || u == '\t')
            out += QLatin1Char(' ');
        else if (u >= 0x20 && u != 0x7f)
            out += c;
    }
    return out;
}

// A reader turns a carriage return in text into a line feed; written as a
// character reference it reads back as it was, as in attribute values.
void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    if (!text.contains(QLatin1Char('\r'))) {
        xml.writeTextElement(name, text);
        return;
    }
    xml.writeStartElement(name);
    // Example: "a\rb" is written as <text>a&#13;b</text>. In "\r\r" the empty parts write nothing,
    // and only the two references remain.
    const QStringList parts = text.split(QLatin1Char('\r'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        if (!parts.at(i).isEmpty())
            xml.writeCharacters(parts.at(i));
    }
    xml.writeEndElement();
}

bool stopRequested(const std::atomic<bool> *stop)
{
    // Either the caller's flag or an interruption request on the running thread stops the read; a
    // null flag leaves only the second.
    if (stop && stop->load(std::memory_order_relaxed))
        return true;
    QThread *thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

// The bytes handed to the reader at a time; the stop flag is looked at
// between them as well as between tokens.
constexpr qint64 kChunkBytes = 64 * 1024;

// Walks the raw bytes ahead of the XML reader and stops at markup that would
// cost the reader more than linear time: a start tag with too many
// attributes, any markup or reference longer than kMaxMarkupBytes (the reader
// scans an unfinished token again from its start whenever data arrives), and
// a document type with an internal subset (entity and attribute-default
// declarations). The file is walked in code units of the width its first
// bytes show (UTF-8 and other ASCII-based encodings, UTF-16, UTF-32).
class MarkupScanner
{
public:
    // The number of leading bytes of data the reader may have: all of them,
    // or those before the refused markup.
    int scan(const QByteArray &data)
    {
        // The unit width is fixed from the first four bytes of the first chunk and kept for the
        // whole file.
        if (m_width == 0)
            m_width = unitWidth(data.left(4), &m_bigEndian);
        const int size = data.size();
        for (int i = 0; i < size; ++i) {
            uint c = uchar(data.at(i));
            // Wider units are assembled byte by byte in m_unit, so a unit split across two chunks
            // is finished in the next call.
            if (m_width > 1) {
                m_unit.append(data.at(i));
                if (m_unit.size() < m_width)
                    continue;
                c = unitValue();
                m_unit.clear();
            }
            // The offset passed is the byte index of the unit's first byte: for width 2, i = 5
            // completes the unit that starts at byte 4.
            if (!step(c, i + 1 - m_width)) {
                m_refused = true;
                // When the refused markup began in this chunk, the reader gets the bytes before
                // it; when it began earlier, the reader gets none of this chunk.
                return m_markupInChunk ? m_markupOffset : 0;
            }
            advancePosition(c);
        }
        // Markup still open goes on in the next chunk; its start is already
        // with the reader.
        m_markupInChunk = false;
        return size;
    }

    bool refused() const { return m_refused; }
    QString reason() const { return m_reason; }
    qint64 line() const { return m_markLine; }
    qint64 column() const { return m_markColumn; }

private:
    enum State { Text, Ref, Lt, Bang, Comment, CData, Pi, StartTag, AttrValue, EndTag, Decl, DeclQuote };

    static int unitWidth(const QByteArray &head, bool *bigEndian)
    {
        auto is = [&](std::initializer_list<int> bytes) {
            if (head.size() < int(bytes.size()))
                return false;
            int k = 0;
            for (int b : bytes)
                if (uchar(head.at(k++)) != b)
                    return false;
            return true;
        };
        *bigEndian = true;
        // The four-byte patterns are tried first because FF FE 00 00 also starts with the two-byte
        // FF FE. A file without a byte-order mark is recognised by its leading '<' in each width;
        // for example, 3C 00 00 00 is little-endian four-byte. Anything else counts as one-byte
        // units.
        if (is({0x00, 0x00, 0xfe, 0xff}) || is({0x00, 0x00, 0x00, 0x3c}))
            return 4;
        if (is({0xff, 0xfe, 0x00, 0x00}) || is({0x3c, 0x00, 0x00, 0x00})) {
            *bigEndian = false;
            return 4;
        }
        if (is({0xfe, 0xff}) || is({0x00, 0x3c}))
            return 2;
        if (is({0xff, 0xfe}) || is({0x3c, 0x00})) {
            *bigEndian = false;
            return 2;
        }
        return 1;
    }

    uint unitValue() const
    {
        uint c = 0;
        // Example: for width 2, the big-endian bytes 00 3C give 0x3C, and the little-endian bytes
        // 3C 00, read from the last byte back, also give 0x3C.
        for (int k = 0; k < m_width; ++k)
            c = (c << 8) | uchar(m_unit.at(m_bigEndian ? k : m_width - 1 - k));
        return c;
    }

    // Line and column as the reader counts them: characters, not bytes.
    void advancePosition(uint c)
    {
        if (c == '\n') {
            ++m_line;
            m_column = 0;
        } else if (!(m_width == 1 && (c & 0xc0) == 0x80) && !(m_width == 2 && c >= 0xdc00 && c <= 0xdfff)) {
            ++m_column;
        }
    }

    bool refuse(const QString &reason)
    {
        m_reason = reason;
        return false;
    }

    void enter(State state, const char *kind)
    {
        m_state = state;
        m_kind = kind;
        m_run = 0;
    }

    // A unit of a document type declaration (also the units after "<!" that
    // turned out to start one).
    bool declUnit(uint c)
    {
        // Outside quotes, '[' refuses at once and '>' ends the declaration; a '[' inside a quoted
        // identifier goes through DeclQuote and is not looked at.
        if (c == '"' || c == '\'') {
            m_quote = c;
            m_state = DeclQuote;
        } else if (c == '[') {
            return refuse(QStringLiteral("a document type with declarations of its own is not accepted"));
        } else if (c == '>') {
            m_state = Text;
        }
        return true;
    }

    // One code unit; false when it completes a refusal.
    bool step(uint c, int offset)
    {
        // In text only '<' and '&' matter. Each records where its markup starts (byte offset, line
        // and column) and begins counting the markup's bytes with the opening unit.
        if (m_state == Text) {
            if (c == '<' || c == '&') {
                enter(c == '<' ? Lt : Ref, c == '<' ? "a start tag" : "a reference");
                m_markupOffset = offset;
                m_markupInChunk = true;
                m_markLine = m_line;
                // The column is advanced only after step, so the markup's own column is the
                // current one plus one.
                m_markColumn = m_column + 1;
                m_markupBytes = m_width;
            }
            return true;
        }
        // Every later unit is counted whatever the state, the closing one included: "<a>" in UTF-8
        // counts 3 bytes.
        m_markupBytes += m_width;
        if (m_markupBytes > LuMacroXml::kMaxMarkupBytes)
            return refuse(QStringLiteral("%1 longer than %2 bytes is not accepted")
                              .arg(QLatin1String(m_kind))
                              .arg(LuMacroXml::kMaxMarkupBytes));
        switch (m_state) {
        case Text:
            break;
        case Ref:
            if (c == ';')
                m_state = Text;
            break;
        case Lt:
            // The unit after '<' picks the kind: '!' gives a comment, a CDATA section or a
            // declaration, '?' a processing instruction, '/' an end tag, and anything else a start
            // tag.
            if (c == '!') {
                enter(Bang, "a declaration");
                m_bang.clear();
            } else if (c == '?') {
                enter(Pi, "a processing instruction");
            } else if (c == '/') {
                enter(EndTag, "an end tag");
            } else {
                m_attributes = 0;
                m_state = StartTag;
            }
            break;
        case Bang: {
            static const QByteArray comment("--");
            static const QByteArray cdata("[CDATA[");
            // Non-ASCII units become 0x80, so they can never match either prefix.
            m_bang.append(c < 0x80 ? char(c) : '\x80');
            // Example: "<![C" is still a prefix of "[CDATA[" and stays here. "<!DOCTYPE" leaves at
            // D, and "<![X" leaves at X, with '[' replayed into declUnit and refused.
            if (m_bang == comment) {
                enter(Comment, "a comment");
            } else if (m_bang == cdata) {
                enter(CData, "a CDATA section");
            } else if (!comment.startsWith(m_bang) && !cdata.startsWith(m_bang)) {
                // A document type (or malformed markup the reader refuses).
                enter(Decl, "a document type declaration");
                // The units already gathered are replayed so that a quote or '[' among them is not
                // missed.
                for (const char b : qAsConst(m_bang))
                    if (!declUnit(uchar(b)))
                        return false;
            }
            break;
        }
        case Comment:
            // m_run counts the dashes directly before this unit, so "-->" ends the comment at '>'
            // after two dashes, while "->" does not.
            if (c == '>' && m_run >= 2)
                m_state = Text;
            m_run = c == '-' ? m_run + 1 : 0;
            break;
        case CData:
            if (c == '>' && m_run >= 2)
                m_state = Text;
            m_run = c == ']' ? m_run + 1 : 0;
            break;
        case Pi:
            // A '?' sets the run to 1 and any other unit resets it, so only "?>" ends the
            // instruction.
            if (c == '>' && m_run >= 1)
                m_state = Text;
            m_run = c == '?' ? 1 : 0;
            break;
        case StartTag:
            // Each opening quote counts as one attribute; while inside a value, a '>' does not end
            // the tag.
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = AttrValue;
                if (++m_attributes > LuMacroXml::kMaxAttributes)
                    return refuse(QStringLiteral("a start tag with more than %1 attributes is not accepted")
                                      .arg(LuMacroXml::kMaxAttributes));
            } else if (c == '>') {
                m_state = Text;
            }
            break;
        case AttrValue:
            if (c == m_quote)
                m_state = StartTag;
            break;
        case EndTag:
            if (c == '>')
                m_state = Text;
            break;
        case Decl:
            return declUnit(c);
        case DeclQuote:
            // Quoted text in a declaration may hold '[' or '>' without effect.
            if (c == m_quote)
                m_state = Decl;
            break;
        }
        return true;
    }

    // 0 until the first chunk is scanned, then 1, 2 or 4.
    int m_width = 0;
    bool m_bigEndian = true;
    QByteArray m_unit;
    State m_state = Text;
    const char *m_kind = "";
    QByteArray m_bang;
    uint m_quote = 0;
    int m_run = 0;
    int m_attributes = 0;
    int m_markupBytes = 0;
    // The byte offset, within the current chunk, of the first unit of the open markup; it holds
    // only while m_markupInChunk is set.
    int m_markupOffset = 0;
    bool m_markupInChunk = false;
    // Lines count from 1; the column is the number of characters already read in the line.
    qint64 m_line = 1;
    qint64 m_column = 0;
    qint64 m_markLine = 0;
    qint64 m_markColumn = 0;
    bool m_refused = false;
    QString m_reason;
};

} // namespace

namespace LuMacroXml {

QString showfileOf(const QString &path)
{
    // The name up to its first dot: "/shows/Gala.v2.xml" gives "Gala", and a name without a dot is
    // kept whole.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool isMacroFileName(const QString &path)
{
    // suffix() is the text after the last dot and the comparison is case-sensitive, so "a.XML" is
    // not taken.
    return QFileInfo(path).suffix() == QLatin1String("xml");
}

QString formatDelay(double delay)
{
    // Six significant digits in the shortest form: 1.5 gives "1.5", -1 gives "-1", 0.1234567 gives
    // "0.123457" and 1234567 gives "1.23457e+06".
    return QString::number(delay, 'g', 6);
}

bool write(QIODevice *device, const QList<LuMacro *> &macros, const QString &showfile,
           const QDateTime &dateTime)
{
    QXmlStreamWriter xml(device);
    xml.setCodec("UTF-8");
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("MA"));
    // Written as plain attributes so that their order stays as consoles write it.
    xml.writeAttribute(QStringLiteral("xmlns:xsi"), QLatin1String(kXsiNamespace));
    xml.writeAttribute(QStringLiteral("xmlns"), QLatin1String(kMaNamespace));
    xml.writeAttribute(QStringLiteral("xsi:schemaLocation"), QLatin1String(kMaSchemaLocation));
    xml.writeAttribute(QStringLiteral("major_vers"), QStringLiteral("3"));
    xml.writeAttribute(QStringLiteral("minor_vers"), QStringLiteral("2"));
    xml.writeAttribute(QStringLiteral("stream_vers"), QStringLiteral("2"));
    // writeEmptyElement leaves the element open for attributes, so the next two attributes land on
    // Info.
    xml.writeEmptyElement(QStringLiteral("Info"));
    xml.writeAttribute(QStringLiteral("datetime"), dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    xml.writeAttribute(QStringLiteral("showfile"), showfile);
    int macroIndex = 1;
    for (const LuMacro *macro : macros) {
        xml.writeStartElement(QStringLiteral("Macro"));
        // Macros are numbered from 1 and their lines from 0, in the order given.
        xml.writeAttribute(QStringLiteral("index"), QString::number(macroIndex++));
        xml.writeAttribute(QStringLiteral("name"), macro->name());
        // cli and timing are written only when false; the reader defaults both to true, so a round
        // trip keeps them.
        if (!macro->cli())
            xml.writeAttribute(QStringLiteral("cli"), QStringLiteral("false"));
        if (!macro->timing())
            xml.writeAttribute(QStringLiteral("timing"), QStringLiteral("false"));
        int lineIndex = 0;
        for (const LuMacroline *line : macro->lines()) {
            xml.writeStartElement(QStringLiteral("Macroline"));
            xml.writeAttribute(QStringLiteral("index"), QString::number(lineIndex++));
            xml.writeAttribute(QStringLiteral("delay"), formatDelay(line->delay()));
            if (line->isDisabled())
                xml.writeAttribute(QStringLiteral("disabled"), QStringLiteral("true"));
            writeTextElement(xml, QStringLiteral("text"), line->text());
            writeTextElement(xml, QStringLiteral("info"), line->info());
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // hasError is set when the device write fails or a text holds a character XML cannot encode;
    // save tells the two apart through the file's error.
    return !xml.hasError();
}

bool save(const QString &path, const QList<LuMacro *> &macros, const QDateTime &dateTime,
          QString *error)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    if (!write(&file, macros, showfileOf(path), dateTime)) {
        // After cancelling, commit cannot succeed, so nothing replaces the target.
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.error() != QFileDevice::NoError
                                                            ? file.errorString()
                                                            : QStringLiteral("a text holds a character XML cannot store"));
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

ReadResult read(QIODevice *device, const QString &fileName,
                const std::function<void(const sMacro &)> &deliver, const std::atomic<bool> *stop)
{
    ReadResult result;
    QXmlStreamReader xml;
    // Names are matched without their prefix: resolving prefixes would search
    // every declaration in scope for each name.
    xml.setNamespaceProcessing(false);
    MarkupScanner scanner;
    bool dataLeft = true;
    bool stopped = false;
    bool rootSeen = false;
    // Open elements are followed by depth, so that nothing is read
    // recursively: the open Macro, the Macroline directly inside it, and the
    // text or info directly inside that (0 when none is open).
    int depth = 0;
    int macroDepth = 0;
    int lineDepth = 0;
    int fieldDepth = 0;
    bool fieldIsText = false;
    QString field;
    sMacro macro;
    sMacroline line;
    auto deliverMacro = [&]() {
        deliver(macro);
        ++result.macros;
        macroDepth = lineDepth = fieldDepth = 0;
        macro = sMacro();
    };
    // Each pass first checks for a stop, then takes one token. An Invalid token with a
    // premature-end error only means the reader needs more bytes.
    for (;;) {
        if (stopRequested(stop)) {
            stopped = true;
            break;
        }
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // Any other error, or a premature end with no data left, ends the loop and is judged
            // after it.
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !dataLeft)
                break;
            const QByteArray chunk = device->read(kChunkBytes);
            if (chunk.isEmpty()) {
                dataLeft = false;
                break;
            }
            const int usable = scanner.scan(chunk);
            // The reader only receives bytes the scanner passed. After a refusal it sees the text
            // up to the refused markup and then runs dry.
            xml.addData(usable == chunk.size() ? chunk : chunk.left(usable));
            if (scanner.refused())
                dataLeft = false;
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            // Depth counts every open element, known or not, so the limit also bounds elements
            // that are passed over.
            if (++depth > LuMacroXml::kMaxDepth) {
                xml.raiseError(QStringLiteral("elements nested deeper than %1 are not accepted")
                                   .arg(LuMacroXml::kMaxDepth));
                break;
            }
            const QStringRef name = xml.name();
            // Only the very first element decides whether this is a macro file, and at that point
            // nothing has been delivered.
            if (!rootSeen) {
                rootSeen = true;
                if (name != QLatin1String("MA")) {
                    result.code = NotMacroFile;
                    result.failed = true;
                    result.message = QStringLiteral("%1:%2:%3: the root element is not MA")
                                         .arg(fileName).arg(xml.lineNumber()).arg(xml.columnNumber());
                    return result;
                }
            } else if (fieldDepth || (lineDepth && depth > lineDepth + 1)
                       || (macroDepth && !lineDepth && depth > macroDepth + 1)) {
                // Inside a text (its children's text counts) or inside an
                // element passed over.
            } else if (lineDepth) {
                if (name == QLatin1String("text") || name == QLatin1String("info")) {
                    fieldDepth = depth;
                    fieldIsText = name == QLatin1String("text");
                    field.clear();
                }
            } else if (macroDepth) {
                // Within a Macro only direct Macroline children count; any other child, and
                // everything inside it, is passed over.
                if (name == QLatin1String("Macroline")) {
                    lineDepth = depth;
                    line = sMacroline();
                    const QXmlStreamAttributes attributes = xml.attributes();
                    if (attributes.hasAttribute(QLatin1String("delay"))) {
                        // A missing delay keeps the default 0, which means Follow.
                        const double delay = attributes.value(QLatin1String("delay")).toDouble();
                        // "inf" and "1e400" parse; a wait of forever is no delay anyone wrote.
                        line.delay = std::isfinite(delay) ? delay : 0.0;
                    }
                    // Only the exact value "true" disables a line; "1" or "TRUE" leave it enabled.
                    line.disabled = attributes.value(QLatin1String("disabled")) == QLatin1String("true");
                }
            } else if (name == QLatin1String("Macro")) {
                // A Macro is taken at any depth outside another macro. Its lines start empty, and
                // cli and timing stay true unless their attribute is present; any value but "true"
                // then gives false.
                macroDepth = depth;
                const QXmlStreamAttributes attributes = xml.attributes();
                macro.name = attributes.value(QLatin1String("name")).toString();
                if (attributes.hasAttribute(QLatin1String("cli")))
                    macro.cli = attributes.value(QLatin1String("cli")) == QLatin1String("true");
                if (attributes.hasAttribute(QLatin1String("timing")))
                    macro.timing = attributes.value(QLatin1String("timing")) == QLatin1String("true");
            } else if (name == QLatin1String("Info")) {
                // Each Info element outside a macro overwrites the date text, so the last one
                // wins; the text is not parsed here.
                result.infoDateTime = xml.attributes().value(QLatin1String("datetime")).toString();
            }
        } else if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference) {
            // Text and references anywhere inside the field are joined, the text of child elements
            // included.
            if (fieldDepth)
                field += xml.text();
        } else if (token == QXmlStreamReader::EndElement) {
            // The depth checks come before the decrement, while depth is still the closing
            // element's own.
            if (depth == fieldDepth) {
                if (fieldIsText)
                    line.text = cleanCommand(field);
                else
                    line.info = field;
                fieldDepth = 0;
                field.clear();
            } else if (depth == lineDepth) {
                // A line joins its macro only when its Macroline element closes.
                macro.lines.append(line);
                lineDepth = 0;
            } else if (depth == macroDepth) {
                deliverMacro();
            }
            --depth;
        }
    }
    // A file cut off, broken or refused inside a macro still yields what was
    // read of it; a line not closed is dropped.
    if (macroDepth && !stopped)
        deliverMacro();
    // Fed in chunks, the reader cannot tell the end of the data from a pause:
    // a closed root element is the end of a complete document.
    const bool complete = rootSeen && depth == 0 && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    // A stopped read returns only the count of macros delivered, with failed unset, whatever the
    // file held after that point.
    if (stopped)
        return result;
    // A scanner refusal outranks the reader's error, which in that case is only the premature end
    // that the cut caused.
    if (scanner.refused()) {
        result.failed = true;
        result.line = scanner.line();
        result.column = scanner.column();
        result.message = QStringLiteral("%1:%2:%3: %4").arg(fileName).arg(result.line).arg(result.column)
                             .arg(scanner.reason());
    } else if (xml.hasError() && !complete) {
        result.failed = true;
        result.line = xml.lineNumber();
        result.column = xml.columnNumber();
        result.message = QStringLiteral("%1:%2:%3: %4")
                             .arg(fileName).arg(result.line).arg(result.column).arg(xml.errorString());
    } else if (!rootSeen) {
        result.failed = true;
        result.message = QStringLiteral("%1:0:0: the file holds no XML element").arg(fileName);
    }
    return result;
}

ReadResult readFile(const QString &path, const std::function<void(const sMacro &)> &deliver,
                    const std::atomic<bool> *stop)
{
    ReadResult result;
    QFile file(path);
    // Only plain files: a device or pipe has no size to bound the read by.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        result.code = CannotOpen;
        result.failed = true;
        result.message = QStringLiteral("%1:0:0: %2")
                             .arg(path, file.error() != QFileDevice::NoError ? file.errorString()
                                                                             : QStringLiteral("not a plain file"));
        return result;
    }
    // The size limit is checked before any byte is read, so an oversized file delivers nothing.
    if (file.size() > kMaxFileSize) {
        result.code = CannotOpen;
        result.failed = true;
        result.message = QStringLiteral("%1:0:0: the file is larger than %2 MB")
                             .arg(path).arg(kMaxFileSize / (1024 * 1024));
        return result;
    }
    // The path serves as the file name at the front of each message.
    return read(&file, path, deliver, stop);
}

} // namespace LuMacroXml

LuMacroFileParseThread::LuMacroFileParseThread(const QString &path)
    : m_thread(new QThread)
    , m_path(path)
{
    // The types are registered before any connection, so parseMacro can carry an sMacro across
    // threads.
    registerMacroMetaTypes();
    connect(this, &LuMacroFileParseThread::requestStartParse, this, &LuMacroFileParseThread::onStartParse);
    connect(this, &LuMacroFileParseThread::requestStopParse, this, &LuMacroFileParseThread::onStopParse);
    // After parseComplete the object deletes itself on its thread. The destructor quits the
    // thread, and the thread object is deleted once it has finished.
    connect(this, &LuMacroFileParseThread::parseComplete, this, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    // The object has no parent, which moveToThread requires; from here on, its slots run on
    // m_thread when signalled from another thread.
    moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

LuMacroFileParseThread::~LuMacroFileParseThread()
{
    m_thread->quit();
}

void LuMacroFileParseThread::onStartParse()
{
    const LuMacroXml::ReadResult result =
        LuMacroXml::readFile(m_path, [this](const sMacro &macro) { emit parseMacro(macro); }, &m_stop);
    if (result.failed)
        emit parseFailed(m_path, result.message);
    // parseComplete is emitted on every path (success, failure or stop) with the result code.
    emit parseComplete(result.code);
}

void LuMacroFileParseThread::onStopParse()
{
    // readFile reads m_stop between tokens and between chunks.
    m_stop = true;
}
