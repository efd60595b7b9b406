#pragma once

#include "calculators/core/decodeleddata.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// The LED product catalogue: JSON {maker: [product, ...]} with 17 members per
// product named in Chinese. The compiled-in editions are read leniently (a
// missing or mistyped member reads as "" or 0); the user catalogue beside the
// settings is outside input, so it is read bounded and only well-formed
// entries are taken from it.
namespace LedCatalogue {

// Maker name to its products in catalogue order; the records belong to the
// parent given to the loaders.
using Map = QMap<QString, QList<DecodeLedData *>>;

// Bounds of the user catalogue. Any text a line edit of the import dialog
// can hold fits MaxText, so whatever the dialog stores reads back.
constexpr qint64 MaxUserBytes = 4 * 1024 * 1024;
constexpr int MaxUserProducts = 20000;
constexpr int MaxText = 32767;

// Compiled-in editions.
QString builtinPath(bool chinese);

// One product object to a record (lenient): texts that are missing or no
// string read as "", numbers that are missing or mistyped as 0, integers
// that are fractional as 0; size texts are split at "X" and a missing or
// unreadable part reads as 0.
DecodeLedData *productFromJson(const QJsonObject &object, QObject *parent = nullptr);
// The 17 members of a record; sizes as "%1X%2[X%3]" of integers.
QJsonObject productToJson(const DecodeLedData &product);
// True when a user-catalogue entry is an object holding all 17 members with
// their types: bounded texts, whole numbers in range for the integers, and
// size texts of exactly two (panel, angle) or three (module, cabinet)
// integers.
bool isWellFormedProduct(const QJsonValue &entry);

// A compiled-in edition: each maker's list replaces any list already there.
// A text that is no JSON object leaves the map unchanged.
void loadBuiltin(const QByteArray &json, Map &map, QObject *parent);
// The user catalogue: its products are appended under their makers (new
// makers are added). Malformed entries, makers with overlong names and
// products beyond MaxUserProducts are skipped; returns how many were
// skipped.
int mergeUser(const QByteArray &json, Map &map, QObject *parent);

// Reads a regular file of at most maxBytes.
enum class ReadStatus { Ok, Missing, Unreadable, TooLarge };
ReadStatus readBounded(const QString &path, qint64 maxBytes, QByteArray *out);

// Conversions of the import dialog's texts; unreadable or non-finite text
// reads as 0.
double formNumber(const QString &text);   // single precision widened to double
int formTruncated(const QString &text);   // single precision truncated
int formInteger(const QString &text);     // base-10 integer

// Appends one product under a maker in the user catalogue at path and saves
// the whole catalogue atomically (indented JSON). A missing or empty file
// starts a new catalogue; nothing is written unless the result is Added.
enum class AddResult { Added, Unreadable, TooLarge, NotAnObject, WriteFailed };
AddResult addToUserCatalogue(const QString &path, const QString &maker, const QJsonObject &product);

} // namespace LedCatalogue
