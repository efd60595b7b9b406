/*
 * Reads, checks and writes the LED product catalogue, a JSON object that maps each maker name to
 * an array of product objects. The built-in catalogue loads straight into the Map through
 * productFromJson, replacing each maker's earlier products. The user catalogue is size-limited,
 * split member by member so that a maker given twice keeps all its arrays, and checked product by
 * product before its products are appended. addToUserCatalogue reads the user file under the same
 * limit, merges repeated makers, appends one product and rewrites the file through QSaveFile. The
 * form helpers turn field text into the numbers a product holds.
 */
#include "calculators/core/ledcatalogue.h"

#include "calculators/core/calcconvert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <limits>

namespace LedCatalogue {

namespace {

// Member names, the same in both editions.
const QString kName = QStringLiteral("产品名称");
const QString kPitch = QStringLiteral("像素点间距");
const QString kDensity = QStringLiteral("像素密度");
const QString kLed = QStringLiteral("Led灯管");
const QString kPanel = QStringLiteral("面板分辨率");
const QString kAngle = QStringLiteral("可视角度");
const QString kBrightness = QStringLiteral("整屏亮度");
const QString kScan = QStringLiteral("扫描方式");
const QString kGrey = QStringLiteral("灰度等级");
const QString kRefresh = QStringLiteral("刷新频率");
const QString kModule = QStringLiteral("模组尺寸");
const QString kCabinet = QStringLiteral("箱体尺寸");
const QString kCabinetType = QStringLiteral("箱体类型");
const QString kWeight = QStringLiteral("箱体重量");
const QString kVoltage = QStringLiteral("工作电压");
const QString kAverage = QStringLiteral("平均功耗");
const QString kMaximum = QStringLiteral("最大功耗");

const QChar kSizeSeparator = QLatin1Char('X');

// A member that is not a string, including a number, reads as empty text.
QString text(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

// A whole JSON number that fits an int, else 0.
bool wholeInt(const QJsonValue &v, int *out)
{
    // Returns false and leaves *out untouched for a value that is not a number, is fractional, is
    // infinite or lies outside int.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max())
        return false;
    *out = int(d);
    return true;
}

int integer(const QJsonObject &o, const QString &key)
{
    int value = 0;
    return wholeInt(o.value(key), &value) ? value : 0;
}

double number(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isDouble() ? v.toDouble() : 0.0;
}

// The parts of a size text; a missing or unreadable part reads as 0.
void sizeParts(const QString &size, int *a, int *b, int *c = nullptr)
{
    // KeepEmptyParts keeps each part at its position: "500XX65" gives 500, 0 and 65, because an
    // empty part converts to 0.
    const QStringList parts = size.split(kSizeSeparator, Qt::KeepEmptyParts);
    int *const out[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        if (out[i])
            *out[i] = i < parts.size() ? parts.at(i).toInt() : 0;
    }
}

bool wellFormedText(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isString() && v.toString().size() <= MaxText;
}

bool wellFormedSize(const QJsonObject &o, const QString &key, int count)
{
    if (!wellFormedText(o, key))
        return false;
    const QStringList parts = o.value(key).toString().split(kSizeSeparator, Qt::KeepEmptyParts);
    // The part count must match exactly, so a size with an extra part fails.
    if (parts.size() != count)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        // An empty or non-numeric part fails here, so "500XX65" is rejected even though sizeParts
        // would read it.
        part.toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// End (one past) of the JSON string that starts with the quote at i.
int stringEnd(const QByteArray &json, int i)
{
    for (++i; i < json.size(); ++i) {
        // A backslash skips the character after it, so an escaped quote does not end the string.
        if (json.at(i) == '\\')
            ++i;
        else if (json.at(i) == '"')
            return i + 1;
    }
    // An unterminated string runs to the end of the text.
    return json.size();
}

// End (one past) of the JSON value that starts at i.
int valueEnd(const QByteArray &json, int i)
{
    const char first = json.at(i);
    if (first == '"')
        return stringEnd(json, i);
    if (first != '{' && first != '[') {
        // A number, true, false or null ends at whitespace, a comma or a closing brace.
        while (i < json.size() && !isJsonSpace(json.at(i)) && json.at(i) != ',' && json.at(i) != '}')
            ++i;
        return i;
    }
    // Braces and brackets share one depth count. Strings are skipped whole, so a brace inside text
    // is not counted.
    int depth = 0;
    while (i < json.size()) {
        const char c = json.at(i);
        if (c == '"') {
            i = stringEnd(json, i);
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i + 1;
        ++i;
    }
    return i;
}

// One JSON value given as its text.
QJsonValue valueOf(const QByteArray &text)
{
    // Wrapping the text in brackets makes a bare string or number a parseable document.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

int skipSpace(const QByteArray &json, int i)
{
    while (i < json.size() && isJsonSpace(json.at(i)))
        ++i;
    return i;
}

// The members of a JSON object text in file order. Unlike QJsonObject, which
// keeps only the last value of a name given twice, every member is kept, so a
// maker listed twice loses none of its products. The text is checked whole
// by Qt's parser first; the walk below only cuts a well-formed object apart.
using Members = QVector<QPair<QString, QJsonValue>>;

Members parseMembers(const QByteArray &json, bool *isObject)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    *isObject = error.error == QJsonParseError::NoError && doc.isObject();
    Members members;
    if (!*isObject)
        return members;
    // The text already parsed as an object, so its first non-space character is the opening brace.
    int i = skipSpace(json, 0) + 1; // past the opening brace
    for (;;) {
        i = skipSpace(json, i);
        // A closing brace or the end of the text ends the walk.
        if (i >= json.size() || json.at(i) != '"')
            break;
        const int keyEnd = stringEnd(json, i);
        // The key is decoded by the parser, so escapes in the name are resolved.
        const QString key = valueOf(json.mid(i, keyEnd - i)).toString();
        // Skips the colon, which must follow the key in text that parsed as an object.
        i = skipSpace(json, keyEnd) + 1; // past the colon
        i = skipSpace(json, i);
        const int end = valueEnd(json, i);
        members.append({key, valueOf(json.mid(i, end - i))});
        i = skipSpace(json, end);
        if (i < json.size() && json.at(i) == ',')
            ++i;
    }
    return members;
}

// One member per name: the arrays of a name given twice are joined in file
// order (a value that is no array adds nothing to them); a name without any
// array keeps its last value.
QJsonObject mergedMembers(const Members &members)
{
    QHash<QString, QJsonArray> arrays;
    QHash<QString, QJsonValue> last;
    for (const auto &member : members) {
        // last keeps each name's final value, which is used when the name never held an array.
        last.insert(member.first, member.second);
        if (member.second.isArray()) {
            QJsonArray &joined = arrays[member.first];
            for (const QJsonValue &v : member.second.toArray())
                joined.append(v);
        }
    }
    QJsonObject root;
    for (auto it = last.constBegin(); it != last.constEnd(); ++it) {
        const auto array = arrays.constFind(it.key());
        // Example: "A":[1] then "A":[2] gives [1,2]. "A":[1] then "A":5 gives [1]. "B":1 then
        // "B":2 gives 2.
        root.insert(it.key(), array != arrays.constEnd() ? QJsonValue(*array) : it.value());
    }
    return root;
}

} // namespace

QString builtinPath(bool chinese)
{
    return chinese ? QStringLiteral(":/src/Icons/ProduceData.bk") : QStringLiteral(":/src/Icons/ProduceData_en.bk");
}

DecodeLedData *productFromJson(const QJsonObject &o, QObject *parent)
{
    // Each product is a new child of parent. The map holds raw pointers, and the parent or a later
    // qDeleteAll frees them.
    auto *d = new DecodeLedData(parent);
    d->productName = text(o, kName);
    d->pixelPitch = number(o, kPitch);
    d->pixelDensity = integer(o, kDensity);
    d->led = text(o, kLed);
    // Missing or unreadable sizes read as 0 part by part, so productFromJson always yields a
    // product.
    sizeParts(text(o, kPanel), &d->panelWidth, &d->panelHeight);
    sizeParts(text(o, kAngle), &d->angleH, &d->angleV);
    d->brightness = text(o, kBrightness);
    d->scanMode = integer(o, kScan);
    d->greyLevel = integer(o, kGrey);
    d->refreshRate = integer(o, kRefresh);
    sizeParts(text(o, kModule), &d->moduleWidth, &d->moduleHeight, &d->moduleDepth);
    sizeParts(text(o, kCabinet), &d->cabinetWidth, &d->cabinetHeight, &d->cabinetDepth);
    d->cabinetType = text(o, kCabinetType);
    d->cabinetWeight = number(o, kWeight);
    d->voltage = text(o, kVoltage);
    d->averagePower = number(o, kAverage);
    d->maxPower = number(o, kMaximum);
    return d;
}

QJsonObject productToJson(const DecodeLedData &d)
{
    const QString two = QStringLiteral("%1X%2");
    const QString three = QStringLiteral("%1X%2X%3");
    QJsonObject o;
    o.insert(kName, d.productName);
    o.insert(kPitch, d.pixelPitch);
    o.insert(kDensity, d.pixelDensity);
    o.insert(kLed, d.led);
    // Sizes are written back as texts joined with an uppercase X, the separator that sizeParts
    // splits on.
    o.insert(kPanel, two.arg(d.panelWidth).arg(d.panelHeight));
    o.insert(kAngle, two.arg(d.angleH).arg(d.angleV));
    o.insert(kBrightness, d.brightness);
    o.insert(kScan, d.scanMode);
    o.insert(kGrey, d.greyLevel);
    o.insert(kRefresh, d.refreshRate);
    o.insert(kModule, three.arg(d.moduleWidth).arg(d.moduleHeight).arg(d.moduleDepth));
    o.insert(kCabinet, three.arg(d.cabinetWidth).arg(d.cabinetHeight).arg(d.cabinetDepth));
    o.insert(kCabinetType, d.cabinetType);
    o.insert(kWeight, d.cabinetWeight);
    o.insert(kVoltage, d.voltage);
    o.insert(kAverage, d.averagePower);
    o.insert(kMaximum, d.maxPower);
    return o;
}

bool isWellFormedProduct(const QJsonValue &entry)
{
    if (!entry.isObject())
        return false;
    const QJsonObject o = entry.toObject();
    // Each of these members must be present as a string of at most MaxText characters. A missing
    // member fails.
    for (const QString &key : {kName, kLed, kBrightness, kCabinetType, kVoltage}) {
        if (!wellFormedText(o, key))
            return false;
    }
    int unused = 0;
    for (const QString &key : {kDensity, kScan, kGrey, kRefresh}) {
        if (!wholeInt(o.value(key), &unused))
            return false;
    }
    // These members need only be JSON numbers, and fractions are accepted.
    for (const QString &key : {kPitch, kWeight, kAverage, kMaximum}) {
        if (!o.value(key).isDouble())
            return false;
    }
    return wellFormedSize(o, kPanel, 2) && wellFormedSize(o, kAngle, 2) && wellFormedSize(o, kModule, 3)
        && wellFormedSize(o, kCabinet, 3);
}

void loadBuiltin(const QByteArray &json, Map &map, QObject *parent)
{
    // Built-in products are not checked one by one. A root that is not an object loads nothing.
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return;
    const QJsonObject root = doc.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        QList<DecodeLedData *> products;
        const QJsonArray array = it.value().toArray();
        for (const QJsonValue &entry : array)
            products.append(productFromJson(entry.toObject(), parent));
        // Products already stored for that maker are deleted before the new list replaces them.
        qDeleteAll(map.value(it.key()));
        map.insert(it.key(), products);
    }
}

int mergeUser(const QByteArray &json, Map &map, QObject *parent)
{
    // An oversized text loads nothing and counts as one skipped entry.
    if (json.size() > MaxUserBytes)
        return 1;
    bool isObject = false;
    const Members members = parseMembers(json, &isObject);
    if (!isObject)
        return json.trimmed().isEmpty() ? 0 : 1;
    int skipped = 0;
    int taken = 0;
    for (const auto &member : members) {
        // A maker name longer than MaxText, or a member that is not an array, is skipped whole and
        // counts once.
        if (member.first.size() > MaxText || !member.second.isArray()) {
            ++skipped;
            continue;
        }
        const QJsonArray array = member.second.toArray();
        QList<DecodeLedData *> products;
        for (const QJsonValue &entry : array) {
            // Once MaxUserProducts products have been taken across all makers, every further entry
            // counts as skipped.
            if (taken >= MaxUserProducts || !isWellFormedProduct(entry)) {
                ++skipped;
                continue;
            }
            products.append(productFromJson(entry.toObject(), parent));
            ++taken;
        }
        // A maker is listed only with a product to show.
        if (!products.isEmpty())
            map[member.first].append(products);
    }
    return skipped;
}

ReadStatus readBounded(const QString &path, qint64 maxBytes, QByteArray *out)
{
    out->clear();
    const QFileInfo info(path);
    if (!info.exists())
        return ReadStatus::Missing;
    // Only regular files: a FIFO or device at the path would block or never end.
    if (!info.isFile())
        return ReadStatus::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadStatus::Unreadable;
    // The reported size gives an early reject. Reading maxBytes + 1 bytes then catches a file that
    // is longer than its reported size.
    if (file.size() > maxBytes)
        return ReadStatus::TooLarge;
    QByteArray data = file.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return ReadStatus::TooLarge;
    // On a read error, out stays empty.
    if (file.error() != QFileDevice::NoError)
        return ReadStatus::Unreadable;
    *out = data;
    return ReadStatus::Ok;
}

double formNumber(const QString &text)
{
    const float v = fieldFloat(text);
    // Any non-finite float reading becomes 0, so the stored number is always finite.
    return std::isfinite(v) ? double(v) : 0.0;
}

int formTruncated(const QString &text)
{
    // Reads the text as a float, then truncates toward zero: "12.9" gives 12, and a value beyond
    // int gives 0.
    return truncChecked<int>(double(fieldFloat(text)));
}

int formInteger(const QString &text)
{
    return fieldInt(text);
}

AddResult addToUserCatalogue(const QString &path, const QString &maker, const QJsonObject &product)
{
    QByteArray current;
    // A missing file starts a new catalogue. Only an unreadable or oversized file stops the add.
    switch (readBounded(path, MaxUserBytes, &current)) {
    case ReadStatus::Unreadable:
        return AddResult::Unreadable;
    case ReadStatus::TooLarge:
        return AddResult::TooLarge;
    case ReadStatus::Missing:
    case ReadStatus::Ok:
        break;
    }
    QJsonObject root;
    if (!current.trimmed().isEmpty()) {
        bool isObject = false;
        const Members members = parseMembers(current, &isObject);
        if (!isObject)
            return AddResult::NotAnObject;
        // Makers given twice in the existing file are merged, so rewriting it keeps all their
        // products.
        root = mergedMembers(members);
    }
    // A maker whose value is not an array starts a new array, and that value is dropped.
    QJsonArray products = root.value(maker).toArray();
    products.append(product);
    root.insert(maker, products);
    // The check below sizes the indented bytes, which are the bytes actually saved.
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // Never write what the loader would refuse to read back.
    if (bytes.size() > MaxUserBytes)
        return AddResult::TooLarge;

    // A missing folder is created first, so that QSaveFile can open the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves the
    // old catalogue in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return AddResult::WriteFailed;
    return AddResult::Added;
}

} // namespace LedCatalogue
