// Resource, label and folder searches through the facade, compared with
// hand-written statements run on a second connection to the same file.

#include "storefixture.h"

#include "medialib/store/explorer.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resourcesearchprocess.h"
#include "medialib/store/setting.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes an SQL string literal by doubling each single quote. For example, it's becomes 'it''s' and
// an empty text becomes ''.
QString quoted(const QString &text)
{
    // The argument is copied first because QString::replace changes the string in place and text
    // is const.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

// Sorting the ids lets results be compared regardless of the order the search returned them in.
QStringList sortedIds(const IResourcePtrList &list)
{
    QStringList ids;
    for (const IResourcePtr &resource : list)
        ids.append(resource->id());
    ids.sort();
    return ids;
}

} // namespace

// All tests share one library built in initTestCase: sixteen files, two folders, four labels and
// three dustbin entries. Later tests rely on that exact content.
class TestMedialibSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resourcesAgreeWithHandWrittenSql_data();
    void resourcesAgreeWithHandWrittenSql();
    void literalTexts_data();
    void literalTexts();
    void mergedSearchesComeOnceInIdOrder();
    void unknownCodesAndFoldersFindNothing();
    void labelSearches();
    void folderSearches();
    void rowsReadAsTheDriverReadsThem_data();
    void rowsReadAsTheDriverReadsThem();

private:
    // Runs a where clause against resourceMananger on the database file and returns the sorted
    // resourceIds.
    QStringList expectedIds(const QString &where) const;
    // "folder A" returns the stored folder. The other names create a fresh folder of the matching
    // type on each call, and any name other than "all" or "unclassified" falls through to the
    // dustbin.
    IFolderPtr view(const QString &name) const;

    QTemporaryDir m_dir;
    QString m_db;
    Explorer *m_explorer = nullptr;
    IFolderPtr m_folderA;
    IFolderPtr m_folderB;
};

QStringList TestMedialibSearch::expectedIds(const QString &where) const
{
    QStringList ids;
    const QList<QVariantMap> found = StoreFixture::rows(
        m_db, QStringLiteral("select resourceId from resourceMananger where ") + where);
    for (const QVariantMap &row : found)
        ids.append(row.value(QStringLiteral("resourceId")).toString());
    ids.sort();
    return ids;
}

IFolderPtr TestMedialibSearch::view(const QString &name) const
{
    if (name == QLatin1String("folder A"))
        return m_folderA;
    if (name == QLatin1String("all"))
        return m_explorer->createFolder(QStringLiteral("all"), FolderTypeAll);
    if (name == QLatin1String("unclassified"))
        return m_explorer->createFolder(QStringLiteral("unclassified"), FolderTypeUnclassified);
    return m_explorer->createFolder(QStringLiteral("dustbin"), FolderTypeDustbin);
}

void TestMedialibSearch::initTestCase()
{
    StoreFixture::setApplicationNames();
    QVERIFY(m_dir.isValid());
    // The database path is read only after the library is created, so m_db names that library's
    // file.
    Setting::instance()->createLibrary(m_dir.path(), QStringLiteral("Search"));
    m_db = Setting::instance()->resourceDbPath();
    m_explorer = Explorer::instance();
    QString error;
    QVERIFY2(m_explorer->createDb(m_db, error), qPrintable(error));

    // Office and audio files: no probing, so the fixture stays quick.
    const QStringList names = {
        "100%.pdf", "50_50.mp3", "it's.docx", QString::fromUtf8("第1集.pdf"),
        QString::fromUtf8("第2集 a%1b.pdf"), "abc.mp3", "ABD.pdf", "[x].pdf", "a%1b.mp3",
        "plain.xlsx", "ab_c.pptx", "dust.pdf", "dust%.pdf", "slash(1)&.pdf", "red-dust.pdf",
        "Ab.csv"};
    QStringList paths;
    for (const QString &name : names) {
        const QString path = m_dir.filePath(QStringLiteral("media/") + name);
        // Each file gets different content, so no two resources share a body.
        QVERIFY(StoreFixture::writeFile(path, "content of " + name.toUtf8()));
        paths.append(path);
    }
    // Every one of the sixteen paths must come back as a resource; otherwise the expected name
    // lists further down would not hold.
    QCOMPARE(m_explorer->addResources(paths, error).size(), names.size());
    auto pathOf = [&](const QString &name) { return m_dir.filePath(QStringLiteral("media/") + name); };

    m_folderA = m_explorer->addFolder(QStringLiteral("A"), FolderTypeOrdinary, error);
    m_folderB = m_explorer->addFolder(QStringLiteral("B"), FolderTypeOrdinary, error);
    QVERIFY(m_folderA && m_folderB);
    // Folder A gets seven files, two of which are later moved to the dustbin. abc.mp3 also goes
    // into folder B, so folders A and B cover nine distinct files.
    m_explorer->addResourcesToFolder({pathOf("100%.pdf"), pathOf("50_50.mp3"), pathOf("it's.docx"),
                                      pathOf(QString::fromUtf8("第1集.pdf")), pathOf("dust.pdf"),
                                      pathOf("red-dust.pdf"), pathOf("abc.mp3")},
                                     m_folderA->id(), error);
    m_explorer->addResourcesToFolder({pathOf("abc.mp3"), pathOf("ABD.pdf"), pathOf("[x].pdf")},
                                     m_folderB->id(), error);

    // "empty" is given to no resource. "it's" and "50%1" carry a quote, a percent sign and a digit
    // to test literal matching of label names.
    for (const QString &label : {QStringLiteral("red"), QStringLiteral("it's"),
                                 QStringLiteral("50%1"), QStringLiteral("empty")})
        QVERIFY(m_explorer->addLabel(label, error));
    // red-dust.pdf gets "red" and is then moved to the dustbin. This is why a label search in the
    // dustbin, or "red" in folder A, leaves it out.
    m_explorer->addResourcesLabel({pathOf("100%.pdf"), pathOf("abc.mp3"), pathOf("red-dust.pdf"),
                                   pathOf("plain.xlsx")},
                                  QStringLiteral("red"), error);
    m_explorer->addResourcesLabel({pathOf("it's.docx"), pathOf("[x].pdf")}, QStringLiteral("it's"),
                                  error);
    m_explorer->addResourcesLabel({pathOf("a%1b.mp3")}, QStringLiteral("50%1"), error);

    // The dustbin move comes after the folder and label relations, so those relations already
    // exist for the moved files.
    QVERIFY(m_explorer->moveResourcesToDustbin(
        {pathOf("dust.pdf"), pathOf("dust%.pdf"), pathOf("red-dust.pdf")}, error));
}

// There are four views, each with two text codes times twelve texts, five labels and one code 5
// row. That gives 4 × 30 = 120 rows.
void TestMedialibSearch::resourcesAgreeWithHandWrittenSql_data()
{
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<int>("searchType");
    QTest::addColumn<QString>("param");

    // "zzz" matches no name. "" and "%" are the texts most likely to match everything if they were
    // treated as a pattern.
    const QStringList views = {"folder A", "all", "unclassified", "dustbin"};
    const QStringList texts = {"%", "_", "'", QString::fromUtf8("第"), "ab", "a%1b", "",
                               "[x]", "(1)&", "AB", "dust", "zzz"};
    const QStringList labels = {"red", "it's", "50%1", "empty", "none"};
    for (const QString &v : views) {
        for (int type : {0, 1}) {
            for (const QString &t : texts)
                QTest::newRow(qPrintable(QStringLiteral("%1/%2/%3").arg(v).arg(type).arg(t)))
                    << v << type << t;
        }
        for (const QString &l : labels)
            QTest::newRow(qPrintable(QStringLiteral("%1/label/%2").arg(v, l))) << v << 2 << l;
        QTest::newRow(qPrintable(v + QStringLiteral("/all"))) << v << 5 << QStringLiteral("ignored");
    }
}

void TestMedialibSearch::resourcesAgreeWithHandWrittenSql()
{
    QFETCH(QString, viewName);
    QFETCH(int, searchType);
    QFETCH(QString, param);

    // A live row has isDelete null or '0'. The dustbin scope instead takes only '1'.
    const QString live = QStringLiteral("(isDelete is null or isDelete = '0')");
    QString scope;
    if (viewName == QLatin1String("folder A"))
        scope = QStringLiteral("resourceId in (select resId from resFolderRelationManager "
                               "where folderId = %1) and %2")
                    .arg(quoted(m_folderA->id()), live);
    else if (viewName == QLatin1String("all"))
        scope = live;
    else if (viewName == QLatin1String("unclassified"))
        scope = QStringLiteral("resourceId not in (select resId from resFolderRelationManager) "
                               "and %1")
                    .arg(live);
    else
        scope = QStringLiteral("isDelete = '1'");

    // Independent of LIKE and its escapes: plain text functions, with ASCII
    // letters folded as LIKE folds them.
    QString filter;
    // Code 0 is a substring match, code 1 a prefix match and code 2 a label name restricted to
    // live rows. Any other code, here 5, adds no filter.
    switch (searchType) {
    case 0:
        filter = QStringLiteral("instr(lower(resourceName), lower(%1)) > 0").arg(quoted(param));
        break;
    case 1:
        // Example: for param "AB", length is 2 and lower gives "ab", so "ABD.pdf" matches as
        // substr('abd.pdf', 1, 2) = 'ab'. For an empty param, substr(..., 1, 0) = '' and every
        // name in scope matches.
        filter = QStringLiteral("substr(lower(resourceName), 1, length(%1)) = lower(%1)")
                     .arg(quoted(param));
        break;
    case 2:
        // The label filter repeats the live condition, so label rows in the dustbin view can never
        // match, whatever relations remain.
        filter = QStringLiteral("resourceId in (select r.resId from resLabelRelationMananger r "
                                "join labelManager l on l.labelId = r.labelId "
                                "where l.labelName = %1) and %2")
                     .arg(quoted(param), live);
        break;
    default:
        filter = QStringLiteral("1");
    }
    // The view's scope and the code's filter are joined with "and", so each expected id must
    // satisfy both.
    const QStringList expected = expectedIds(scope + QStringLiteral(" and ") + filter);
    const IResourcePtrList found =
        m_explorer->searchResourcesByType(view(viewName), searchType, param, 0);
    QCOMPARE(sortedIds(found), expected);
    // The same through the list operation with one code.
    QCOMPARE(sortedIds(m_explorer->searchResources(view(viewName), {searchType}, param, 0)),
             expected);
}

// These rows write the expected names out by hand, so both the facade and the handwritten
// statements are checked against fixed answers.
void TestMedialibSearch::literalTexts_data()
{
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<int>("searchType");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QStringList>("names");
    // A literal "%" finds only names that contain it. dust%.pdf contains one too, but it sits in
    // the dustbin, so "all" returns three names.
    QTest::newRow("percent") << "all" << 0 << "%"
                             << QStringList{"100%.pdf", "a%1b.mp3", QString::fromUtf8("第2集 a%1b.pdf")};
    QTest::newRow("percent and digit") << "all" << 0 << "a%1b"
                                       << QStringList{"a%1b.mp3", QString::fromUtf8("第2集 a%1b.pdf")};
    // "_" matches only the two names with an underscore, not every one-character position.
    QTest::newRow("underscore") << "all" << 0 << "_" << QStringList{"50_50.mp3", "ab_c.pptx"};
    QTest::newRow("quote") << "all" << 0 << "'" << QStringList{"it's.docx"};
    QTest::newRow("brackets") << "all" << 1 << "[x" << QStringList{"[x].pdf"};
    // The prefix "ab" folds ASCII case, so ABD.pdf and Ab.csv match along with ab_c.pptx and
    // abc.mp3.
    QTest::newRow("initial folds ascii case") << "all" << 1 << "ab"
                                              << QStringList{"ABD.pdf", "Ab.csv", "ab_c.pptx", "abc.mp3"};
    QTest::newRow("chinese") << "all" << 0 << QString::fromUtf8("第")
                             << QStringList{QString::fromUtf8("第1集.pdf"), QString::fromUtf8("第2集 a%1b.pdf")};
    // Of the three dustbin files, only dust%.pdf contains "%".
    QTest::newRow("dustbin keyword") << "dustbin" << 0 << "%" << QStringList{"dust%.pdf"};
    QTest::newRow("dustbin label is empty") << "dustbin" << 2 << "red" << QStringList();
    QTest::newRow("label with quote") << "all" << 2 << "it's" << QStringList{"[x].pdf", "it's.docx"};
    QTest::newRow("label with percent and digit") << "all" << 2 << "50%1" << QStringList{"a%1b.mp3"};
    // Four resources carry "red". plain.xlsx is in no folder and red-dust.pdf is in the dustbin,
    // which leaves two.
    QTest::newRow("label in folder") << "folder A" << 2 << "red" << QStringList{"100%.pdf", "abc.mp3"};
    // Folders A and B hold nine of the sixteen files. That leaves seven; dust%.pdf is in the
    // dustbin, so six remain.
    QTest::newRow("unclassified") << "unclassified" << 5 << ""
                                  << QStringList{"Ab.csv", "a%1b.mp3", "ab_c.pptx", "plain.xlsx",
                                                 "slash(1)&.pdf", QString::fromUtf8("第2集 a%1b.pdf")};
}

void TestMedialibSearch::literalTexts()
{
    QFETCH(QString, viewName);
    QFETCH(int, searchType);
    QFETCH(QString, param);
    QFETCH(QStringList, names);
    QStringList found;
    for (const IResourcePtr &resource :
         m_explorer->searchResourcesByType(view(viewName), searchType, param, 0))
        found.append(resource->name());
    found.sort();
    names.sort();
    QCOMPARE(found, names);
}

// Every prefix match for "ab" is also a substring match, so merging codes 1 and 0 must give
// exactly the substring set, with no repeats and in id order.
void TestMedialibSearch::mergedSearchesComeOnceInIdOrder()
{
    const IFolderPtr all = view(QStringLiteral("all"));
    const IResourcePtrList merged = m_explorer->searchResources(all, {1, 0}, QStringLiteral("ab"), 0);
    QStringList ids;
    for (const IResourcePtr &resource : merged)
        ids.append(resource->id());
    QStringList unique = ids;
    unique.removeDuplicates();
    QCOMPARE(unique, ids);
    QStringList ordered = ids;
    ordered.sort();
    QCOMPARE(ids, ordered);
    QCOMPARE(ids, sortedIds(m_explorer->searchResourcesByType(all, 0, QStringLiteral("ab"), 0)));

    // An empty code list is the all search in the database's own order.
    const IResourcePtrList everything = m_explorer->searchResources(all, {}, QVariant(), 0);
    // The query has no order by, so the expected order is whatever the database returns.
    QStringList databaseOrder;
    for (const QVariantMap &row :
         StoreFixture::rows(m_db, QStringLiteral("select resourceId from resourceMananger where "
                                                 "isDelete is null or isDelete = '0'")))
        databaseOrder.append(row.value(QStringLiteral("resourceId")).toString());
    QStringList got;
    for (const IResourcePtr &resource : everything)
        got.append(resource->id());
    QCOMPARE(got, databaseOrder);

    // A sort code without a strategy leaves the merged order.
    QCOMPARE(m_explorer->searchResources(all, {1, 0}, QStringLiteral("ab"), 7).size(),
             merged.size());
    QStringList unsorted;
    for (const IResourcePtr &resource :
         m_explorer->searchResources(all, {1, 0}, QStringLiteral("ab"), 7))
        unsorted.append(resource->id());
    QCOMPARE(unsorted, ids);

    // One search alone is put in id order too.
    QStringList single;
    for (const IResourcePtr &resource : m_explorer->searchResources(all, {5}, QVariant(), 0))
        single.append(resource->id());
    QCOMPARE(single, sortedIds(everything));
}

// Codes 3 and 4, folder type 9 and a null folder all give empty lists rather than every resource.
void TestMedialibSearch::unknownCodesAndFoldersFindNothing()
{
    const IFolderPtr all = view(QStringLiteral("all"));
    QVERIFY(m_explorer->searchResourcesByType(all, 3, QString(), 0).isEmpty());
    QVERIFY(m_explorer->searchResourcesByType(all, 4, QString(), 0).isEmpty());
    QVERIFY(m_explorer->searchResourcesByType(m_explorer->createFolder("odd", 9), 5, QString(), 0)
                .isEmpty());
    QVERIFY(m_explorer->searchResourcesByType(IFolderPtr(), 5, QString(), 0).isEmpty());
    // A folder id with no relations shows nothing.
    QVERIFY(m_explorer->searchResourcesByType(m_explorer->createFolder("new", FolderTypeOrdinary),
                                              5, QString(), 0)
                .isEmpty());
}

void TestMedialibSearch::labelSearches()
{
    // Label names are sorted before comparing, so only the set of labels found matters.
    auto names = [](const ILabelPtrList &labels) {
        QStringList list;
        for (const ILabelPtr &label : labels)
            list.append(label->name());
        list.sort();
        return list;
    };
    // Code 0 is a substring search: "e" finds "empty" and "red" but not "it's" or "50%1".
    QCOMPARE(names(m_explorer->searchLabels({0}, QStringLiteral("e"))),
             (QStringList{"empty", "red"}));
    // Code 1 is a prefix search that folds case, so "IT" finds "it's".
    QCOMPARE(names(m_explorer->searchLabels({1}, QStringLiteral("IT"))), QStringList{"it's"});
    // "%1" is matched literally, so it finds only "50%1".
    QCOMPARE(names(m_explorer->searchLabels({0}, QStringLiteral("%1"))), QStringList{"50%1"});
    // Code 3 returns every label, including "empty", which no resource carries.
    QCOMPARE(names(m_explorer->searchLabels({3}, QVariant())),
             (QStringList{"50%1", "empty", "it's", "red"}));
    QVERIFY(m_explorer->searchLabels({}, QStringLiteral("red")).isEmpty());
    // Only the first code counts.
    const QString xPath = m_dir.filePath(QStringLiteral("media/[x].pdf"));
    // Code 2 takes a resource path and returns its labels. [x].pdf carries only "it's", and the
    // trailing code 3 is ignored.
    QCOMPARE(names(m_explorer->searchLabels({2, 3}, xPath)), QStringList{"it's"});
    QVERIFY(m_explorer->searchLabels({2}, m_dir.filePath(QStringLiteral("media/none.pdf")))
                .isEmpty());
}

void TestMedialibSearch::folderSearches()
{
    // Unlike the label helper, these ids are not sorted, so the tests below also check the order
    // of the result.
    auto ids = [](const IFolderPtrList &folders) {
        QStringList list;
        for (const IFolderPtr &folder : folders)
            list.append(folder->id());
        return list;
    };
    QStringList both{m_folderA->id(), m_folderB->id()};
    both.sort();
    // Code 2 returns every folder, in id order.
    QCOMPARE(ids(m_explorer->searchFolders({2}, QVariant())), both);
    // Code 0 looks up a folder by its id.
    QCOMPARE(ids(m_explorer->searchFolders({0}, m_folderB->id())), QStringList{m_folderB->id()});
    QVERIFY(m_explorer->searchFolders({0}, QString()).isEmpty());
    // An id no row holds gives one empty folder.
    QCOMPARE(ids(m_explorer->searchFolders({0}, QStringLiteral("{nothing}"))), QStringList{""});
    const IResourcePtr abc = m_explorer->resourceByPath(m_dir.filePath(QStringLiteral("media/abc.mp3")));
    QVERIFY(abc);
    // Code 1 takes a resource id and returns the folders that hold it; abc.mp3 is in both A and B.
    QCOMPARE(ids(m_explorer->searchFolders({1}, abc->id())), both);
    // Codes merge by id: the resource id is no folder id, so code 0 adds one
    // empty folder.
    QCOMPARE(ids(m_explorer->searchFolders({1, 0}, abc->id())), QStringList{""} + both);
    QVERIFY(m_explorer->searchFolders({}, QVariant()).isEmpty());
}

void TestMedialibSearch::rowsReadAsTheDriverReadsThem_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariantList>("values");
    // The subquery narrows every statement to the nine rows inserted below, whose ids start with
    // "{odd-".
    const QString odd = QStringLiteral("(select * from resourceMananger where resourceId like '{odd-%')");
    QTest::newRow("every column") << QStringLiteral("select * from %1").arg(odd) << QVariantList();
    QTest::newRow("some columns")
        << QStringLiteral("select resourceName, resourceId, isDelete from %1").arg(odd)
        << QVariantList();
    // Selecting resourceName twice checks that both readers resolve a repeated column name the
    // same way.
    QTest::newRow("a name twice")
        << QStringLiteral("select *, resourcePath as resourceName from %1").arg(odd)
        << QVariantList();
    QTest::newRow("qualified names")
        << QStringLiteral("select r.resourceId, r.resourceName from resourceMananger r "
                          "where r.resourceId like '{odd-%'")
        << QVariantList();
    QTest::newRow("bound text") << QStringLiteral("select * from %1 where resourceName = ?").arg(odd)
                                << QVariantList{QString::fromUtf8("第2集")};
    QTest::newRow("bound null text")
        << QStringLiteral("select * from %1 where resourceName is ?").arg(odd)
        << QVariantList{QString()};
    QTest::newRow("bound number") << QStringLiteral("select * from %1 where ? = 1").arg(odd)
                                  << QVariantList{1};
    // Missing bound values, two statements, an unknown table and trailing whitespace check that
    // both readers agree even on malformed input.
    QTest::newRow("too few values")
        << QStringLiteral("select * from %1 where resourceName = ?").arg(odd) << QVariantList();
    QTest::newRow("two statements")
        << QStringLiteral("select * from %1; select 1").arg(odd) << QVariantList();
    QTest::newRow("rejected") << QStringLiteral("select * from nowhere") << QVariantList();
    QTest::newRow("trailing space") << QStringLiteral("select * from %1 \n ").arg(odd)
                                    << QVariantList();
}

void TestMedialibSearch::rowsReadAsTheDriverReadsThem()
{
    // Stored values of every kind the columns can hold, read from the
    // connection's handle and through Qt's driver: the same resources.
    QFETCH(QString, statement);
    QFETCH(QVariantList, values);
    // Data rows share one database file for the whole run, so the static flag inserts the nine
    // rows only on the first row.
    static bool stored = false;
    if (!stored) {
        stored = true;
        // The rows fill the columns by position. They mix text, integers, reals, blobs, nulls,
        // embedded zero characters and malformed text, so the two readers face every kind of
        // stored value.
        const QStringList rows = {
            "'{odd-1}', '/m/a.mp4', 'plain', 'code', '2024-03-31T02:30:00.000', '12', '1920', "
            "'1080', '0'",
            "'{odd-2}', '/m/b.MP4', '第2集', '', '2024-10-27T02:30:00.000', 7, 640, 480, 1",
            "'{odd-3}', null, null, null, null, null, null, null, null",
            "'{odd-4}', '/m/c', 'a' || char(0) || 'b', x'6869', 1700000000, 1.5, '00', '01', '00'",
            "'{odd-5}', '/m/.d', 'é😀', 'x', '2024-03-31 10:00:00', 3.0, ' 12', '-5', 'false'",
            "'{odd-6}', '/m/e.jpg', x'ff00', 2.5, '', '', '1e3', '+7', 'true'",
            "'{odd-7}', '/m/f.png', '', 'Ünïcode', '2024-03-31T10:00:00.000Z', '9', "
            "'999999999', '1234567890', '2'",
            "'{odd-8}', '/m/g.pdf', 'x' || char(55357), 'code', '２０２４', '0', '0', '', 'FALSE'",
            "'{odd-9}', '/m/h.avi', cast(x'c3' as text), cast(x'e282' as text), 'a', '1', '012', "
            "'0x10', ' 1'"};
        for (const QString &row : rows)
            QVERIFY(StoreFixture::exec(
                m_db, QStringLiteral("insert into resourceMananger values(%1)").arg(row)));
    }
    // The same statement and values go through both readers; each must return the same resources
    // in the same order.
    const IResourcePtrList direct = ResourceSearchProcess::runStatement(statement, values);
    const IResourcePtrList driver = ResourceSearchProcess::runStatementThroughDriver(statement, values);
    QCOMPARE(direct.size(), driver.size());
    for (int i = 0; i < direct.size(); ++i) {
        const IResourcePtr &a = direct.at(i);
        const IResourcePtr &b = driver.at(i);
        QCOMPARE(a->id(), b->id());
        // QCOMPARE treats a null QString and an empty one as equal, so nullness is compared
        // separately. The same applies to the name below, and to validity for dates.
        QCOMPARE(a->id().isNull(), b->id().isNull());
        QCOMPARE(a->path(), b->path());
        QCOMPARE(a->name(), b->name());
        QCOMPARE(a->name().isNull(), b->name().isNull());
        QCOMPARE(a->featureCode(), b->featureCode());
        QCOMPARE(a->type(), b->type());
        QCOMPARE(a->resolution(), b->resolution());
        QCOMPARE(a->isDelete(), b->isDelete());
        QCOMPARE(a->addDate(), b->addDate());
        QCOMPARE(a->addDate().isValid(), b->addDate().isValid());
    }
    // With no filter beyond the id prefix, all nine inserted rows must come back.
    if (QByteArray(QTest::currentDataTag()) == "every column")
        QCOMPARE(direct.size(), 9);
}

QTEST_MAIN(TestMedialibSearch)
#include "tst_medialib_search.moc"
