/*
 * Tests how the Setting singleton keeps its values in QSettings. The recent-library list is stored
 * as raw bytes and read back leniently when damaged. Creating or choosing a library moves its
 * database to the front of that list. The search type list is kept as semicolon-joined text, and
 * the sort type comes with a change signal. initTestCase sets the application names first, so the
 * store and the tests' own QSettings reach the same file, and init() empties that store before
 * every slot.
 */
#include "storefixture.h"

#include "medialib/store/setting.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Turns readable hex with spaces between groups into raw bytes; the spaces are removed first so
// fromHex sees only digit pairs.
QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Empties the store Setting writes to by opening QSettings with the same organization and
// application names, so it relies on those names being set in initTestCase.
void clearStore()
{
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()).clear();
}

} // namespace

class TestMedialibSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void recentListRoundTrip_data();
    void recentListRoundTrip();
    void recentListByteFormat();
    void damagedRecentList_data();
    void damagedRecentList();
    void hugeCountDoesNotExhaustMemory();
    void currentDatabaseMovesToFront();
    void createLibraryLayout();
    void createLibraryInMissingFolder();
    void searchTypeList_data();
    void searchTypeList();
    void searchTypeListStoredText();
    void sortType();
    void keysLiveInTheApplicationIniFile();
};

void TestMedialibSettings::initTestCase()
{
    StoreFixture::setApplicationNames();
}

void TestMedialibSettings::init()
{
    clearStore();
}

// Rows cover an empty list, empty strings among real ones, non-ASCII text, characters with meaning
// in INI files or QSettings' own "@ByteArray(" prefix, and 500 entries; each list must come back
// equal.
void TestMedialibSettings::recentListRoundTrip_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("empty list") << QStringList{};
    QTest::newRow("one") << QStringList{"/l/Show.zezuvidiz/Show.db"};
    QTest::newRow("empty strings kept") << QStringList{"", "/a.db", "", ""};
    QTest::newRow("non-ascii") << QStringList{QString::fromUtf8("/素材/第1集.db"), "/b.db"};
    QTest::newRow("quotes and separators") << QStringList{"C:\\x\\'y'.db", "a;b,c=d", "@ByteArray(x)"};
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many.append(QStringLiteral("/libs/%1.db").arg(i));
    QTest::newRow("long list") << many;
}

void TestMedialibSettings::recentListRoundTrip()
{
    QFETCH(QStringList, paths);
    Setting::instance()->setRecentlyDbPathList(paths);
    QCOMPARE(Setting::instance()->recentlyDbPathList(), paths);
}

void TestMedialibSettings::recentListByteFormat()
{
    // Mixes a plain, an empty, a null and a non-ASCII entry so the stored bytes show how each is
    // written; value() reads the raw value to check it is a byte array, not a string list.
    Setting::instance()->setRecentlyDbPathList({"a", "", QString(), QString::fromUtf8("é")});
    const QVariant stored = Setting::instance()->value("recentlyDbPathList");
    QCOMPARE(stored.type(), QVariant::ByteArray);
    QCOMPARE(stored.toByteArray(), hexBytes("00000004"
                                            "00000002 0061"
                                            "00000000"
                                            "ffffffff"
                                            "00000002 00e9"));
    // A null entry reads back as null, an empty one as empty.
    const QStringList back = Setting::instance()->recentlyDbPathList();
    QVERIFY(!back.at(1).isNull());
    QVERIFY(back.at(2).isNull());
    // An absent value is an empty list.
    clearStore();
    QVERIFY(Setting::instance()->recentlyDbPathList().isEmpty());
}

void TestMedialibSettings::damagedRecentList_data()
{
    // Each row stores raw bytes under the key along with the list the reader must recover. Whole
    // strings read before the data runs out are kept and a partial one is dropped. Trailing bytes
    // are ignored, and a negative count or an unreadable first string gives an empty list.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty value") << QByteArray() << QStringList{};
    QTest::newRow("count only") << hexBytes("00000000") << QStringList{};
    QTest::newRow("too short for a count") << hexBytes("0000") << QStringList{};
    QTest::newRow("negative count") << hexBytes("ffffffff 00000002 0061") << QStringList{};
    QTest::newRow("count larger than the strings")
        << hexBytes("00000005 00000002 0061 00000002 0062") << QStringList{"a", "b"};
    QTest::newRow("huge count, one string")
        << hexBytes("7fffffff 00000002 0061") << QStringList{"a"};
    QTest::newRow("string cut short")
        << hexBytes("00000002 00000002 0061 00000008 0062") << QStringList{"a"};
    QTest::newRow("odd string length") << hexBytes("00000001 00000003 006100") << QStringList{};
    QTest::newRow("string longer than the value")
        << hexBytes("00000001 7ffffffe 0061") << QStringList{};
    QTest::newRow("extra bytes after the list")
        << hexBytes("00000001 00000002 0061 deadbeef") << QStringList{"a"};
}

void TestMedialibSettings::damagedRecentList()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    // setValue writes the bytes directly, bypassing setRecentlyDbPathList, so the reader meets
    // them exactly as given.
    Setting::instance()->setValue("recentlyDbPathList", bytes);
    QCOMPARE(Setting::instance()->recentlyDbPathList(), expected);
    // Registering a library over a damaged list starts from what was read.
    Setting::instance()->setResourceDbPath("/new.db");
    QCOMPARE(Setting::instance()->recentlyDbPathList(), QStringList{"/new.db"} + expected);
}

void TestMedialibSettings::hugeCountDoesNotExhaustMemory()
{
    // A count of 2^31-1 with a few bytes after it: reading must neither
    // reserve room for the count nor take long.
    QByteArray bytes = hexBytes("7fffffff");
    // A thousand four-byte entries follow a count that claims far more, so the reader must stop at
    // the end of the data and return exactly these 1000.
    for (int i = 0; i < 1000; ++i)
        bytes += hexBytes("ffffffff");
    Setting::instance()->setValue("recentlyDbPathList", bytes);
    QElapsedTimer timer;
    timer.start();
    const QStringList paths = Setting::instance()->recentlyDbPathList();
    QCOMPARE(paths.size(), 1000);
    QVERIFY(paths.first().isNull());
    // The five-second bound catches a reader that works per claimed entry rather than per byte
    // present.
    QVERIFY(timer.elapsed() < 5000);
}

void TestMedialibSettings::currentDatabaseMovesToFront()
{
    Setting *setting = Setting::instance();
    // "/a.db" appears twice; making it current moves it to the front and removes both old copies,
    // giving {"/a.db", "/b.db", "/c.db"}, and setting it again changes nothing.
    setting->setRecentlyDbPathList({"/b.db", "/a.db", "/c.db", "/a.db"});
    setting->setResourceDbPath("/a.db");
    QCOMPARE(setting->resourceDbPath(), QStringLiteral("/a.db"));
    QCOMPARE(setting->recentlyDbPathList(), (QStringList{"/a.db", "/b.db", "/c.db"}));
    setting->setResourceDbPath("/a.db");
    QCOMPARE(setting->recentlyDbPathList(), (QStringList{"/a.db", "/b.db", "/c.db"}));
    // Exact text comparison: another spelling is another entry.
    setting->setResourceDbPath("/A.db");
    QCOMPARE(setting->recentlyDbPathList(), (QStringList{"/A.db", "/a.db", "/b.db", "/c.db"}));
}

void TestMedialibSettings::createLibraryLayout()
{
    QTemporaryDir dir;
    Setting *setting = Setting::instance();
    // The folder is passed with a trailing slash here and without one at the second call, yet both
    // expected paths have a single slash, so createLibrary joins them without doubling it.
    setting->createLibrary(dir.path() + "/", "Show");
    const QString library = dir.path() + "/Show.zezuvidiz";
    QVERIFY(QFileInfo(library).isDir());
    QVERIFY(QFileInfo(library + "/thumbnail").isDir());
    // createLibrary makes the library folder and its thumbnail subfolder but not the database
    // file; the entry list below confirms the thumbnail folder is the only thing made.
    QVERIFY(!QFileInfo::exists(library + "/Show.db"));
    QCOMPARE(setting->resourceDbFolder(), library);
    QCOMPARE(setting->resourceThumbnailFolder(), library + "/thumbnail");
    QCOMPARE(setting->resourceDbPath(), library + "/Show.db");
    QCOMPARE(setting->recentlyDbPathList(), QStringList{library + "/Show.db"});
    QCOMPARE(QDir(library).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"thumbnail"});

    // A second library goes first; making the first current again moves it
    // back to the front and keeps what is already there.
    QVERIFY(StoreFixture::writeFile(library + "/thumbnail/kept.png", "x"));
    setting->createLibrary(dir.path(), "Other");
    setting->createLibrary(dir.path(), "Show");
    QCOMPARE(setting->recentlyDbPathList(),
             (QStringList{library + "/Show.db", dir.path() + "/Other.zezuvidiz/Other.db"}));
    QVERIFY(QFileInfo::exists(library + "/thumbnail/kept.png"));
}

void TestMedialibSettings::createLibraryInMissingFolder()
{
    QTemporaryDir dir;
    const QString missing = dir.path() + "/no/such";
    // With a parent folder that does not exist, nothing is created on disk, yet the database,
    // folder and thumbnail paths are still recorded.
    Setting::instance()->createLibrary(missing, "Show");
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(Setting::instance()->resourceDbPath(), missing + "/Show.zezuvidiz/Show.db");
    QCOMPARE(Setting::instance()->resourceDbFolder(), missing + "/Show.zezuvidiz");
    QCOMPARE(Setting::instance()->resourceThumbnailFolder(),
             missing + "/Show.zezuvidiz/thumbnail");
}

void TestMedialibSettings::searchTypeList_data()
{
    // An invalid QVariant leaves the key unset, so the fallback {1, 0, 2} from the test slot comes
    // back. Any stored text, even empty, is split on ';' and each part read as a decimal int, with
    // 0 for an empty or unparsable part. For example, "5;x;-3" gives {5, 0, -3}.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QList<int>>("expected");
    const QList<int> fallback{1, 0, 2};
    QTest::newRow("absent gives the default") << QVariant() << fallback;
    QTest::newRow("empty text gives an empty list") << QVariant("") << QList<int>{};
    QTest::newRow("empty part reads as 0") << QVariant("1;;2") << QList<int>{1, 0, 2};
    QTest::newRow("not a number reads as 0") << QVariant("5;x;-3") << QList<int>{5, 0, -3};
    QTest::newRow("trailing separator") << QVariant("2;") << QList<int>{2, 0};
    QTest::newRow("hex is not read") << QVariant("0x10") << QList<int>{0};
    QTest::newRow("single") << QVariant("5") << QList<int>{5};
}

void TestMedialibSettings::searchTypeList()
{
    QFETCH(QVariant, stored);
    QFETCH(QList<int>, expected);
    if (stored.isValid())
        Setting::instance()->setValue("searchTypeList", stored);
    QCOMPARE(Setting::instance()->searchTypeList({1, 0, 2}), expected);
}

void TestMedialibSettings::searchTypeListStoredText()
{
    Setting *setting = Setting::instance();
    // The list is stored as its numbers joined by ';'. An empty list is stored as empty text,
    // which reads back as an empty list rather than the fallback {9}.
    setting->setSearchTypeList({1, -2, 0, 5});
    QCOMPARE(setting->value("searchTypeList").toString(), QStringLiteral("1;-2;0;5"));
    QCOMPARE(setting->searchTypeList({9}), (QList<int>{1, -2, 0, 5}));
    setting->setSearchTypeList({});
    QCOMPARE(setting->value("searchTypeList").toString(), QString());
    QCOMPARE(setting->searchTypeList({9}), QList<int>{});
}

void TestMedialibSettings::sortType()
{
    Setting *setting = Setting::instance();
    // Setting 0 while nothing is stored emits nothing and leaves the key unset. A new value of 3
    // emits once, carrying 3, and setting 3 again emits nothing.
    QSignalSpy changed(setting, &ISettings::sortTypeChanged);
    QCOMPARE(setting->sortType(4), 4);
    setting->setSortType(0);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!setting->value("sortType").isValid());
    QCOMPARE(setting->sortType(4), 4);

    setting->setSortType(3);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toInt(), 3);
    QCOMPARE(setting->sortType(4), 3);
    setting->setSortType(3);
    QCOMPARE(changed.count(), 1);

    // Once the key is present, text that is not a number reads as 0 rather than the fallback 4.
    setting->setValue("sortType", "garbage");
    QCOMPARE(setting->sortType(4), 0);
}

void TestMedialibSettings::keysLiveInTheApplicationIniFile()
{
    QTemporaryDir dir;
    // createLibrary gives the store values to write; sync() on a separate QSettings brings the
    // shared file up to date before its name is taken and its text read.
    Setting::instance()->createLibrary(dir.path(), "Show");
    QSettings direct(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    direct.sync();
    const QString file = direct.fileName();
    // The file's name and folder come from the application and organization names set in
    // initTestCase, in QSettings' native .conf format.
    QVERIFY2(file.endsWith("/Velmora/LumaretAssist.conf"), qPrintable(file));
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(text.contains("resourceDbPath=" + QFile::encodeName(dir.path()) + "/Show.zezuvidiz"));
    // The recent list shows up in QSettings' "@ByteArray(" form because it is stored as raw bytes.
    QVERIFY(text.contains("recentlyDbPathList=@ByteArray("));
    // Top level: the only section is the one QSettings uses for keys
    // without a group.
    QVERIFY(text.startsWith("[General]"));
    QCOMPARE(text.count('['), 1);
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMedialibSettings)
#include "tst_medialib_settings.moc"
