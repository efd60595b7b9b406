#include "macro/core/lumacroxml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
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
    if (stop && stop->load(std::memory_order_relaxed))
        return true;
    QThread *thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

sMacroline readLine(QXmlStreamReader &xml)
{
    sMacroline line;
    const QXmlStreamAttributes attributes = xml.attributes();
    if (attributes.hasAttribute(QLatin1String("delay"))) {
        const double delay = attributes.value(QLatin1String("delay")).toDouble();
        // "inf" and "1e400" parse; a wait of forever is no delay anyone wrote.
        line.delay = std::isfinite(delay) ? delay : 0.0;
    }
    line.disabled = attributes.value(QLatin1String("disabled")) == QLatin1String("true");
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("text"))
            line.text = cleanCommand(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        else if (xml.name() == QLatin1String("info"))
            line.info = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            xml.skipCurrentElement();
    }
    return line;
}

} // namespace

namespace LuMacroXml {

QString showfileOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool isMacroFileName(const QString &path)
{
    return QFileInfo(path).suffix() == QLatin1String("xml");
}

QString formatDelay(double delay)
{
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
    xml.writeEmptyElement(QStringLiteral("Info"));
    xml.writeAttribute(QStringLiteral("datetime"), dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    xml.writeAttribute(QStringLiteral("showfile"), showfile);
    int macroIndex = 1;
    for (const LuMacro *macro : macros) {
        xml.writeStartElement(QStringLiteral("Macro"));
        xml.writeAttribute(QStringLiteral("index"), QString::number(macroIndex++));
        xml.writeAttribute(QStringLiteral("name"), macro->name());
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
    return !xml.hasError();
}

bool save(const QString &path, const QList<LuMacro *> &macros, const QDateTime &dateTime,
          QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    if (!write(&file, macros, showfileOf(path), dateTime)) {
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
    QXmlStreamReader xml(device);
    bool rootSeen = false;
    bool stopped = false;
    bool inMacro = false;
    sMacro macro;
    auto deliverMacro = [&]() {
        deliver(macro);
        ++result.macros;
        inMacro = false;
        macro = sMacro();
    };
    while (!xml.atEnd()) {
        if (stopRequested(stop)) {
            stopped = true;
            break;
        }
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // Entities are never needed in a macro file; refusing them here,
            // before any reference, keeps expansion bombs out.
            if (!xml.entityDeclarations().isEmpty())
                xml.raiseError(QStringLiteral("entity declarations are not accepted"));
            continue;
        }
        if (token == QXmlStreamReader::EndElement && inMacro && xml.name() == QLatin1String("Macro")) {
            deliverMacro();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!rootSeen) {
            rootSeen = true;
            if (xml.name() != QLatin1String("MA")) {
                result.code = NotMacroFile;
                result.failed = true;
                result.message = QStringLiteral("%1:%2:%3: the root element is not MA")
                                     .arg(fileName).arg(xml.lineNumber()).arg(xml.columnNumber());
                return result;
            }
            continue;
        }
        if (inMacro) {
            // Only direct children of the macro are read; the end tag of the
            // macro (also of a self-closing one) is seen by the loop above.
            if (xml.name() == QLatin1String("Macroline")) {
                const sMacroline line = readLine(xml);
                if (!xml.hasError())
                    macro.lines.append(line);
            } else {
                xml.skipCurrentElement();
            }
            continue;
        }
        if (xml.name() == QLatin1String("Macro")) {
            inMacro = true;
            const QXmlStreamAttributes attributes = xml.attributes();
            macro.name = attributes.value(QLatin1String("name")).toString();
            if (attributes.hasAttribute(QLatin1String("cli")))
                macro.cli = attributes.value(QLatin1String("cli")) == QLatin1String("true");
            if (attributes.hasAttribute(QLatin1String("timing")))
                macro.timing = attributes.value(QLatin1String("timing")) == QLatin1String("true");
        } else if (xml.name() == QLatin1String("Info")) {
            result.infoDateTime = xml.attributes().value(QLatin1String("datetime")).toString();
        }
    }
    // A file cut off or broken inside a macro still yields what was read of it.
    if (inMacro && !stopped)
        deliverMacro();
    if (xml.hasError()) {
        result.failed = true;
        result.line = xml.lineNumber();
        result.column = xml.columnNumber();
        result.message = QStringLiteral("%1:%2:%3: %4")
                             .arg(fileName).arg(result.line).arg(result.column).arg(xml.errorString());
    } else if (!rootSeen && !stopped) {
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
    if (file.size() > kMaxFileSize) {
        result.code = CannotOpen;
        result.failed = true;
        result.message = QStringLiteral("%1:0:0: the file is larger than %2 MB")
                             .arg(path).arg(kMaxFileSize / (1024 * 1024));
        return result;
    }
    return read(&file, path, deliver, stop);
}

} // namespace LuMacroXml

LuMacroFileParseThread::LuMacroFileParseThread(const QString &path)
    : m_thread(new QThread)
    , m_path(path)
{
    registerMacroMetaTypes();
    connect(this, &LuMacroFileParseThread::requestStartParse, this, &LuMacroFileParseThread::onStartParse);
    connect(this, &LuMacroFileParseThread::requestStopParse, this, &LuMacroFileParseThread::onStopParse);
    connect(this, &LuMacroFileParseThread::parseComplete, this, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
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
    emit parseComplete(result.code);
}

void LuMacroFileParseThread::onStopParse()
{
    m_stop = true;
}
