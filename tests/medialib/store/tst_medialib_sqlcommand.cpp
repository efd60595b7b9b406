#include "storefixture.h"

#include "medialib/store/resourcemanager.h"
#include "medialib/store/sqlitecommand.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

using StoreFixture::rows;

class TestMedialibSqlCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newLibraryHoldsExactlyTheFiveTables();
    void creatingAgainKeepsTablesAndRows();
    void createTableStatement_data();
    void createTableStatement();
    void tableExistsIsCaseSensitive();
    void columnExistsMatchesSubstrings_data();
    void columnExistsMatchesSubstrings();
    void addColumnConstraints_data();
    void addColumnConstraints();
    void insertFailures();
    void valuesAreStoredAsText();
    void hostileValuesStayValues_data();
    void hostileValuesStayValues();
    void lookupsOfMissingKeys();
    void rowAtPositions();
    void errorTextKeptOnSuccess();
    void migratesOldResourceTable();
    void openingFileWithoutResourceTableFails();
    void openingMissingFileLeavesNoFile();

private:
    // Created in init and deleted in cleanup; QTemporaryDir removes its directory on destruction,
    // taking lib.db with it.
    QTemporaryDir *m_dir = nullptr;
    QString m_db;
    // Every test uses this one shared instance; the checks read m_db, so they rely on it acting on
    // the database opened by init.
    SqliteCommand *cmd() { return SqliteCommand::instance(); }
    // Builds a three-column table keyed by thingId, so that tests have a table where duplicate
    // keys are rejected.
    void createThing();
};

void TestMedialibSqlCommand::init()
{
    // A new directory per test keeps tests independent: no table or row survives into the next
    // one.
    m_dir = new QTemporaryDir;
    m_db = m_dir->filePath(QStringLiteral("lib.db"));
    QString error;
    QVERIFY2(StoreFixture::openDefault(m_db, error), qPrintable(error));
}

void TestMedialibSqlCommand::cleanup()
{
    // The connection is closed before the directory is deleted, so the file is not held open while
    // it is removed.
    StoreFixture::closeDefault();
    delete m_dir;
    m_dir = nullptr;
}

void TestMedialibSqlCommand::createThing()
{
    QString error;
    const QList<SqlColumn> columns{
        SqlColumn("thingId", "varchar[128]", SqlColumnConstraintPrimaryKey),
        SqlColumn("thingName", "varchar[128]", SqlColumnConstraintNone),
        SqlColumn("thingSize", "varchar[128]", SqlColumnConstraintNone)};
    // QVERIFY2 returns only from this helper on failure; the calling test still records the
    // failure but keeps running.
    QVERIFY2(cmd()->createTable("thing", columns, error), qPrintable(error));
}

void TestMedialibSqlCommand::newLibraryHoldsExactlyTheFiveTables()
{
    QString error;
    QVERIFY2(StoreFixture::createAllTables(error), qPrintable(error));
    // SQLite stores automatic primary key indexes with a null sql column, so this filter leaves
    // only the explicitly created objects.
    const QList<QVariantMap> schema = rows(
        m_db, "select type, name, sql from sqlite_master where sql is not null order by name");
    QStringList statements;
    for (const QVariantMap &row : schema) {
        // Every object with statement text must be a table, which rules out views, triggers and
        // explicit indexes.
        QCOMPARE(row.value("type").toString(), QStringLiteral("table"));
        statements.append(row.value("sql").toString());
    }
    // Exact stored text, ordered by name: no spaces after commas, lower-case constraints, and the
    // table and column spellings exactly as the library creates them.
    const QStringList expected{
        "CREATE TABLE folderManager(folderId varchar[128] primary key,folderName varchar[128])",
        "CREATE TABLE labelManager(labelId varchar[128] primary key,labelName varchar[128])",
        "CREATE TABLE resFolderRelationManager(relationId varchar[128] primary key,"
        "resId varchar[128],folderId varchar[128])",
        "CREATE TABLE resLabelRelationMananger(relationId varchar[128] primary key,"
        "resId varchar[128],labelId varchar[128])",
        "CREATE TABLE resourceMananger(resourceId varchar[128] primary key,"
        "resourcePath varchar[128],resourceName varchar[128],resouceFeatureCode varchar[128],"
        "resourceAddDate varchar[128],resourceSize varchar[128],"
        "resourceResolutionWidth varchar[128],resourceResolutionHeight varchar[128],"
        "isDelete varchar[128])"};
    QCOMPARE(statements, expected);
    // Only the primary keys' own indexes exist.
    const QList<QVariantMap> indexes =
        rows(m_db, "select name from sqlite_master where type = 'index'");
    // One automatic index per table, since each of the five tables declares a single non-integer
    // primary key.
    QCOMPARE(indexes.size(), 5);
    for (const QVariantMap &row : indexes)
        QVERIFY(row.value("name").toString().startsWith("sqlite_autoindex_"));
}

void TestMedialibSqlCommand::creatingAgainKeepsTablesAndRows()
{
    QString error;
    QVERIFY(StoreFixture::createAllTables(error));
    QVERIFY(StoreFixture::exec(m_db, "insert into labelManager values ('{l}', 'kept')"));
    // Running creation again must succeed on existing tables without dropping or recreating them,
    // which the kept row proves.
    QVERIFY2(StoreFixture::createAllTables(error), qPrintable(error));
    QCOMPARE(rows(m_db, "select labelName from labelManager").value(0).value("labelName"),
             QVariant("kept"));
    QCOMPARE(rows(m_db, "select name from sqlite_master where type = 'table'").size(), 5);
}

void TestMedialibSqlCommand::createTableStatement_data()
{
    QTest::addColumn<QList<int>>("constraints");
    QTest::addColumn<QString>("expectedSql");
    // The expected SQL shows the codes: 0 adds no constraint, 1 adds primary key, 2 adds unique.
    QTest::newRow("key and plain") << QList<int>{1, 0}
                                   << "CREATE TABLE t(c0 varchar[128] primary key,c1 varchar[128])";
    QTest::newRow("unique") << QList<int>{0, 2}
                            << "CREATE TABLE t(c0 varchar[128],c1 varchar[128] unique)";
    // Constraint 7 is unknown, so column c1 is silently omitted while c0 and c2 are kept.
    QTest::newRow("unknown constraint drops the column")
        << QList<int>{1, 7, 0} << "CREATE TABLE t(c0 varchar[128] primary key,c2 varchar[128])";
    // An empty list and a list whose only column is dropped both fail and must leave no table
    // behind.
    QTest::newRow("no columns fails") << QList<int>{} << QString();
    QTest::newRow("only unknown constraints fails") << QList<int>{5} << QString();
}

void TestMedialibSqlCommand::createTableStatement()
{
    QFETCH(QList<int>, constraints);
    QFETCH(QString, expectedSql);
    QList<SqlColumn> columns;
    // Columns are named by position: {1, 7, 0} gives c0 as primary key, c1 with the unknown code,
    // and c2 plain.
    for (int i = 0; i < constraints.size(); ++i)
        columns.append(SqlColumn(QStringLiteral("c%1").arg(i), "varchar[128]", constraints.at(i)));
    QString error;
    const bool ok = cmd()->createTable("t", columns, error);
    QCOMPARE(ok, !expectedSql.isEmpty());
    // The error text is filled exactly when the call fails.
    QCOMPARE(error.isEmpty(), ok);
    const QList<QVariantMap> stored = rows(m_db, "select sql from sqlite_master where name = 't'");
    if (expectedSql.isEmpty()) {
        QVERIFY(stored.isEmpty());
    } else {
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value("sql").toString(), expectedSql);
    }
}

void TestMedialibSqlCommand::tableExistsIsCaseSensitive()
{
    QString error;
    QVERIFY(StoreFixture::createAllTables(error));
    QVERIFY(cmd()->tableExists("labelManager", error));
    QVERIFY(cmd()->tableExists("resourceMananger", error));
    // The name lookup is case-sensitive, so "LabelManager" and the spelling "resourceManager" are
    // both reported absent.
    QVERIFY(!cmd()->tableExists("LabelManager", error));
    QVERIFY(!cmd()->tableExists("resourceManager", error));
    // A false answer from tableExists is not treated as an error.
    QVERIFY(error.isEmpty());
    // SQLite itself treats the two spellings as one table.
    QVERIFY(!cmd()->createTable("LABELMANAGER", {SqlColumn("a", "varchar[128]", 1)}, error));
    QVERIFY(!error.isEmpty());
}

void TestMedialibSqlCommand::columnExistsMatchesSubstrings_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("exists");
    // columnExists matches case-insensitively against any part of the column definitions, so
    // fragments like "Width" and the type word "varchar" also count as found.
    QTest::newRow("whole name") << "resourceMananger" << "resourceName" << true;
    QTest::newRow("part of a longer name") << "resourceMananger" << "Width" << true;
    QTest::newRow("letter case ignored") << "resourceMananger" << "ISDELETE" << true;
    QTest::newRow("type text counts too") << "resourceMananger" << "varchar" << true;
    QTest::newRow("absent") << "resourceMananger" << "resourceColour" << false;
    QTest::newRow("other table") << "labelManager" << "resourceName" << false;
    // A missing table yields false, not an error, as the body's empty-error check shows.
    QTest::newRow("missing table") << "nothing" << "resourceName" << false;
    // A quote-laden name must give a plain false and no SQL error.
    QTest::newRow("quote in the name") << "resourceMananger" << "x' or '1'='1" << false;
}

void TestMedialibSqlCommand::columnExistsMatchesSubstrings()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(bool, exists);
    QString error;
    QVERIFY(StoreFixture::createAllTables(error));
    QCOMPARE(cmd()->columnExists(table, column, error), exists);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestMedialibSqlCommand::addColumnConstraints_data()
{
    QTest::addColumn<int>("constraint");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << 0 << true;
    // Codes 1 and 2 are refused here; SQLite's ALTER TABLE ADD COLUMN cannot add a PRIMARY KEY or
    // UNIQUE column.
    QTest::newRow("primary key refused") << 1 << false;
    QTest::newRow("unique refused") << 2 << false;
    QTest::newRow("unknown gives no statement") << 9 << false;
}

void TestMedialibSqlCommand::addColumnConstraints()
{
    QFETCH(int, constraint);
    QFETCH(bool, ok);
    createThing();
    QString error;
    QCOMPARE(cmd()->addColumn("thing", SqlColumn("extra", "varchar[128]", constraint), error), ok);
    QCOMPARE(error.isEmpty(), ok);
    const QList<QVariantMap> info = rows(m_db, "pragma table_info(thing)");
    // createThing makes three columns, so success must append exactly one and failure must leave
    // the table unchanged.
    QCOMPARE(info.size(), ok ? 4 : 3);
    if (ok)
        QCOMPARE(info.last().value("name").toString(), QStringLiteral("extra"));
}

void TestMedialibSqlCommand::insertFailures()
{
    createThing();
    QString error;
    // An empty value map is a failure with an error, not a no-op.
    QVERIFY(!cmd()->insert("thing", QVariantMap(), error));
    QVERIFY(!error.isEmpty());

    error.clear();
    QVERIFY(cmd()->insert("thing", {{"thingId", "k"}, {"thingName", "first"}}, error));
    QVERIFY(error.isEmpty());
    // The duplicate key is rejected with SQLite's UNIQUE error, and the first row stays as it was.
    QVERIFY(!cmd()->insert("thing", {{"thingId", "k"}, {"thingName", "second"}}, error));
    QVERIFY2(error.contains("UNIQUE", Qt::CaseInsensitive), qPrintable(error));
    const QList<QVariantMap> stored = rows(m_db, "select thingName from thing");
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value("thingName").toString(), QStringLiteral("first"));

    // An unknown column fails the insert, and the row count stays at one.
    QVERIFY(!cmd()->insert("thing", {{"noSuchColumn", "x"}}, error));
    QCOMPARE(cmd()->count("thing"), 1);
}

void TestMedialibSqlCommand::valuesAreStoredAsText()
{
    createThing();
    QString error;
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 7, 89));
    // An int, a bool and a QDateTime go in, and each must come out as text.
    QVERIFY(cmd()->insert("thing", {{"thingId", 42}, {"thingName", true}, {"thingSize", when}},
                          error));
    // A value above 32 bits must keep all its digits.
    QVERIFY(cmd()->insert("thing", {{"thingId", qulonglong(5000000000ULL)},
                                    {"thingName", false}, {"thingSize", -1}},
                          error));
    const QList<QVariantMap> stored = rows(
        m_db, "select typeof(thingId) as a, typeof(thingName) as b, typeof(thingSize) as c, "
              "thingId, thingName, thingSize from thing order by thingSize");
    QCOMPARE(stored.size(), 2);
    for (const QVariantMap &row : stored) {
        QCOMPARE(row.value("a").toString(), QStringLiteral("text"));
        QCOMPARE(row.value("b").toString(), QStringLiteral("text"));
        QCOMPARE(row.value("c").toString(), QStringLiteral("text"));
    }
    QCOMPARE(stored.at(0).value("thingSize").toString(), QStringLiteral("-1"));
    QCOMPARE(stored.at(0).value("thingId").toString(), QStringLiteral("5000000000"));
    // Booleans become "0" and "1", and the date becomes ISO form with milliseconds, as the
    // expected strings show.
    QCOMPARE(stored.at(0).value("thingName").toString(), QStringLiteral("0"));
    QCOMPARE(stored.at(1).value("thingSize").toString(),
             QStringLiteral("2024-02-29T13:05:07.089"));
    QCOMPARE(stored.at(1).value("thingId").toString(), QStringLiteral("42"));
    QCOMPARE(stored.at(1).value("thingName").toString(), QStringLiteral("1"));
    // And the layer hands them back as text.
    QCOMPARE(cmd()->valueByKey("thing", "thingSize", "thingId", "42", error).toString(),
             QStringLiteral("2024-02-29T13:05:07.089"));
}

// Each value would break a statement if pasted into SQL text; it must round-trip unchanged through
// insert, lookup, update and remove.
void TestMedialibSqlCommand::hostileValuesStayValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quote") << "O'Neil";
    QTest::newRow("closing the literal") << "x' or '1'='1";
    QTest::newRow("statement after") << "a'); delete from thing; --";
    QTest::newRow("double quotes") << "\"quoted\"";
    QTest::newRow("markers") << "%1 %2 %3";
    QTest::newRow("percent underscore slash") << "50%_/off";
    // The explicit length of 3 keeps the embedded NUL, so the string is 'a', NUL, 'b'.
    QTest::newRow("NUL inside") << QString::fromUtf8("a\0b", 3);
    QTest::newRow("question mark") << "what?";
    // 20000 single quotes, all of which must survive unchanged.
    QTest::newRow("very long") << QString(20000, QLatin1Char('\''));
}

void TestMedialibSqlCommand::hostileValuesStayValues()
{
    QFETCH(QString, value);
    createThing();
    QString error;
    // A bystander row exposes any WHERE clause that matches more rows than the hostile key.
    QVERIFY(cmd()->insert("thing", {{"thingId", "other"}, {"thingName", "bystander"}}, error));
    QVERIFY2(cmd()->insert("thing", {{"thingId", value}, {"thingName", value}}, error),
             qPrintable(error));
    QVERIFY(cmd()->rowExists("thing", "thingName", value, error));
    QCOMPARE(cmd()->rowByKey("thing", "thingId", value, error).value("thingName").toString(),
             value);
    // Looks the row up by the hostile thingId and writes the same hostile text into thingSize.
    QVERIFY(cmd()->updateValue("thing", "thingId", value, "thingSize", value, error));
    QCOMPARE(cmd()->valueByKey("thing", "thingSize", "thingId", value, error).toString(), value);
    // The bystander row is neither changed nor found.
    const QList<QVariantMap> other = rows(m_db, "select * from thing where thingId = 'other'");
    QCOMPARE(other.size(), 1);
    QCOMPARE(other.first().value("thingName").toString(), QStringLiteral("bystander"));
    // thingSize was never set on the bystander, so it must still be null after the update.
    QVERIFY(other.first().value("thingSize").isNull());
    // Read back through a plain connection the value is the same text.
    const QList<QVariantMap> stored =
        rows(m_db, "select thingName, thingSize from thing where thingId <> 'other'");
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value("thingName").toString(), value);
    QCOMPARE(stored.first().value("thingSize").toString(), value);

    // Only the hostile row is deleted, leaving the bystander as the single remaining row.
    QVERIFY(cmd()->remove("thing", "thingId", value, error));
    QCOMPARE(cmd()->count("thing"), 1);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestMedialibSqlCommand::lookupsOfMissingKeys()
{
    createThing();
    QString error;
    QVERIFY(cmd()->insert("thing", {{"thingId", "a"}, {"thingName", "x"}}, error));
    // Removing or updating a key that is absent still succeeds and changes nothing.
    QVERIFY(cmd()->remove("thing", "thingId", "missing", error));
    // Lookups of an absent key return an empty map, false, and an invalid QVariant.
    QVERIFY(cmd()->rowByKey("thing", "thingId", "missing", error).isEmpty());
    QVERIFY(!cmd()->rowExists("thing", "thingId", "missing", error));
    QVERIFY(!cmd()->valueByKey("thing", "thingName", "thingId", "missing", error).isValid());
    QVERIFY(cmd()->update("thing", "thingId", "missing", {{"thingName", "y"}}, error));
    QVERIFY(error.isEmpty());
    QCOMPARE(cmd()->count("thing"), 1);
    // Failures of the quiet operations.
    QCOMPARE(cmd()->count("nothing"), 0);
    QVERIFY(!cmd()->selectAll("nothing").next());
    QVERIFY(cmd()->rowByKey("nothing", "a", "b", error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestMedialibSqlCommand::rowAtPositions()
{
    createThing();
    QString error;
    for (int i = 0; i < 3; ++i)
        QVERIFY(cmd()->insert("thing", {{"thingId", QString::number(i)}}, error));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(cmd()->rowAt("thing", i, error).value("thingId").toString(), QString::number(i));
    // Positions past the end or below zero give an empty map rather than an error.
    QVERIFY(cmd()->rowAt("thing", 3, error).isEmpty());
    QVERIFY(cmd()->rowAt("thing", -1, error).isEmpty());
    const QVariantMap row = cmd()->rowAt("thing", 0, error);
    // QVariantMap sorts its keys, and all three columns appear, including the never-set thingName
    // and thingSize.
    QCOMPARE(row.keys(), (QStringList{"thingId", "thingName", "thingSize"}));
}

void TestMedialibSqlCommand::errorTextKeptOnSuccess()
{
    createThing();
    // Successful calls leave the error string untouched, so callers must clear it themselves
    // before reading isEmpty as success.
    QString error = QStringLiteral("earlier failure");
    QVERIFY(cmd()->insert("thing", {{"thingId", "a"}}, error));
    QVERIFY(cmd()->tableExists("thing", error));
    QVERIFY(cmd()->remove("thing", "thingId", "a", error));
    QCOMPARE(error, QStringLiteral("earlier failure"));
    // A failure overwrites any earlier text.
    QVERIFY(!cmd()->insert("nothing", {{"a", 1}}, error));
    QVERIFY(error != QStringLiteral("earlier failure"));
}

void TestMedialibSqlCommand::migratesOldResourceTable()
{
    // Builds the eight-column layout that lacks isDelete, plus one row.
    QVERIFY(StoreFixture::exec(
        m_db, "create table resourceMananger(resourceId varchar[128] primary key,"
              "resourcePath varchar[128],resourceName varchar[128],"
              "resouceFeatureCode varchar[128],resourceAddDate varchar[128],"
              "resourceSize varchar[128],resourceResolutionWidth varchar[128],"
              "resourceResolutionHeight varchar[128])"));
    QVERIFY(StoreFixture::exec(m_db, "insert into resourceMananger (resourceId, resourcePath, "
                                     "resourceName) values ('{r1}', '/m/a.mp4', 'a.mp4')"));
    ResourceManager resources;
    QString error;
    // addMissingColumns appends isDelete as the ninth column; the existing row gets null there.
    QVERIFY2(resources.addMissingColumns(error), qPrintable(error));
    const QList<QVariantMap> info = rows(m_db, "pragma table_info(resourceMananger)");
    QCOMPARE(info.size(), 9);
    QCOMPARE(info.last().value("name").toString(), QStringLiteral("isDelete"));
    QVERIFY(rows(m_db, "select isDelete from resourceMananger").first().value("isDelete").isNull());
    const IResourcePtrList all = resources.allResources();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first()->id(), QStringLiteral("{r1}"));
    // A null isDelete is read back as false.
    QCOMPARE(all.first()->isDelete(), false);
    // A second run finds everything present and changes nothing.
    QVERIFY(resources.addMissingColumns(error));
    QCOMPARE(rows(m_db, "pragma table_info(resourceMananger)").size(), 9);
}

void TestMedialibSqlCommand::openingFileWithoutResourceTableFails()
{
    QVERIFY(StoreFixture::exec(m_db, "create table other(a varchar[128])"));
    ResourceManager resources;
    QString error;
    // Without resourceMananger the migration fails and reports an error.
    QVERIFY(!resources.addMissingColumns(error));
    QVERIFY(!error.isEmpty());
}

void TestMedialibSqlCommand::openingMissingFileLeavesNoFile()
{
    // Takes the default connection's handle without opening it.
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    const QString missing = m_dir->filePath(QStringLiteral("missing.db"));
    QString error;
    // With the third argument true, a missing file is refused, the handle stays closed and no file
    // is created.
    QVERIFY(!SqliteCommand::openDatabase(db, missing, true, error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!db.isOpen());
    QVERIFY(!QFileInfo::exists(missing));

    // Creating is allowed to make the file; a folder that does not exist fails.
    error.clear();
    const QString inMissingFolder = m_dir->filePath(QStringLiteral("nope/lib.db"));
    // With it false, a file in a nonexistent folder still fails.
    QVERIFY(!SqliteCommand::openDatabase(db, inMissingFolder, false, error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!db.isOpen());
    // A missing file inside an existing folder is created and opened.
    QVERIFY(SqliteCommand::openDatabase(db, missing, false, error));
    QVERIFY(db.isOpen());
    QVERIFY(QFileInfo::exists(missing));
    // An existing file opens with mustExist.
    QVERIFY(SqliteCommand::openDatabase(db, m_db, true, error));
    // Reopening the same handle with an existing file switches it to that path.
    QCOMPARE(db.databaseName(), m_db);
}

// Builds a main without a GUI application object; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMedialibSqlCommand)
#include "tst_medialib_sqlcommand.moc"
