/*
 * QtTest cases for the store's shared helpers in ICommon and for StoreQuery::likeMatches.
 * File-based cases write their input into a QTemporaryDir, which is removed when the case ends.
 * Each then calls the helper and compares the result against a hand-worked value. The other cases
 * are data-driven: each _data slot supplies rows that the slot of the same name reads with QFETCH.
 */
#include "storefixture.h"

#include "medialib/store/icommon.h"
#include "medialib/store/storequery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestMedialibCommon : public QObject
{
    Q_OBJECT

private slots:
    void featureCode_data();
    void featureCode();
    void featureCodeOfMissingFile();
    void md5();
    void fileListSkipsHiddenAndEndsOnLinkLoops();
    void fileListOfEmptyFolder();
    void normalizePath_data();
    void normalizePath();
    void escapeLikeText_data();
    void escapeLikeText();
    void backupNameAndPrefixes();
    void likeMatching_data();
    void likeMatching();
};

void TestMedialibCommon::featureCode_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // The expected codes follow one rule: the size, an underscore, then the bytes at q, q+1, 2q,
    // 2q+1, 3q and 3q+1, with q = size / 4. Each byte is read as a signed char and written as its
    // absolute value. Here q = 250 gives 65 and 66, then 0xFF as 1 and 0x00 as 0, then 0x80 as 128
    // and 0x7F as 127.
    QByteArray example(1000, '\x11');
    example[250] = '\x41';
    example[251] = '\x42';
    example[500] = '\xFF';
    example[501] = '\x00';
    example[750] = '\x80';
    example[751] = '\x7F';
    QTest::newRow("1000 bytes") << example << QStringLiteral("1000_656610128127");
    // Below five bytes the last pair would run past the end (for 4 bytes, 3q + 1 = 4), and only
    // the size is written.
    QTest::newRow("1 byte: size only") << QByteArray("a") << QStringLiteral("1");
    QTest::newRow("3 bytes: size only") << QByteArray("abc") << QStringLiteral("3");
    QTest::newRow("4 bytes: size only") << QByteArray("abcd") << QStringLiteral("4");
    // q = 1: the pairs at 1, 2 and 3 overlap.
    QTest::newRow("5 bytes") << QByteArray("\x01\x02\x03\x04\x05", 5)
                             << QStringLiteral("5_233445");
    // 0x80 as a signed char is -128, and its absolute value 128 is written. With q = 2, the six
    // bytes at 2..7 give 128 six times.
    QTest::newRow("-128 gives 128") << QByteArray(8, '\x80')
                                    << QStringLiteral("8_128128128128128128");
    // q = 2 picks 0xFD as 3, 0x10 as 16, 0x80 as 128, 0x81 as 127, then 0x00 and 0x01.
    QTest::newRow("negative bytes as absolute values")
        << QByteArray("\x00\xFE\xFD\x10\x80\x81\x00\x01", 8) << QStringLiteral("8_31612812701");
}

void TestMedialibCommon::featureCode()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QVERIFY(StoreFixture::writeFile(path, content));
    // A non-empty starting value shows whether the helper overwrites the code or leaves it alone.
    QString code = QStringLiteral("previous");
    QCOMPARE(ICommon::getFileFeatureCode(path, code), false);
    QCOMPARE(code, expected);
}

void TestMedialibCommon::featureCodeOfMissingFile()
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    // An empty file and a missing file are expected to differ: the empty one leaves the code as it
    // was, while the missing one clears it.
    QVERIFY(StoreFixture::writeFile(empty, QByteArray()));
    QString code = QStringLiteral("previous");
    QCOMPARE(ICommon::getFileFeatureCode(empty, code), false);
    QCOMPARE(code, QStringLiteral("previous"));

    code = QStringLiteral("previous");
    QCOMPARE(ICommon::getFileFeatureCode(dir.filePath(QStringLiteral("gone.bin")), code), false);
    QVERIFY(code.isEmpty());
}

void TestMedialibCommon::md5()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("abc.txt"));
    QVERIFY(StoreFixture::writeFile(path, "abc"));
    QString md5 = QStringLiteral("old");
    QVERIFY(ICommon::getFileMd5(path, md5));
    QCOMPARE(md5, QString::fromUtf8(QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f72")));

    // For a file that does not exist, the output string must keep its old value.
    QString untouched = QStringLiteral("old");
    QVERIFY(!ICommon::getFileMd5(dir.filePath(QStringLiteral("missing")), untouched));
    QCOMPARE(untouched, QStringLiteral("old"));
}

void TestMedialibCommon::fileListSkipsHiddenAndEndsOnLinkLoops()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    QVERIFY(StoreFixture::writeFile(root + "/one.mp4", "1"));
    QVERIFY(StoreFixture::writeFile(root + "/sub/two.mp3", "2"));
    QVERIFY(StoreFixture::writeFile(root + "/sub/deeper/three.png", "3"));
    QVERIFY(StoreFixture::writeFile(root + "/.hidden.mp4", "h"));
    QVERIFY(StoreFixture::writeFile(root + "/.hiddendir/x.mp4", "h"));
    QVERIFY(StoreFixture::writeFile(dir.filePath("outside/four.pdf"), "4"));
    // A link back to the root and one to its parent would make a naive walk
    // go round until the path gets too long.
    QVERIFY(::symlink(QFile::encodeName(root).constData(),
                      QFile::encodeName(root + "/sub/deeper/loop").constData()) == 0);
    QVERIFY(::symlink(QFile::encodeName(dir.path()).constData(),
                      QFile::encodeName(root + "/sub/up").constData()) == 0);
    // A link to a folder outside the tree is followed like any folder.
    QVERIFY(::symlink(QFile::encodeName(dir.filePath("outside")).constData(),
                      QFile::encodeName(root + "/elsewhere").constData()) == 0);

    // Five files are expected. Four are the real files, with hidden entries left out. The fifth is
    // outside/four.pdf reached a second time through up, while loop and the tree's own copy under
    // up are not entered.
    QStringList files = ICommon::getFileList(root);
    QStringList withoutLoop;
    for (const QString &f : files) {
        // Through "up" the walk sees the tree's parent once: its own copy of
        // the tree is a folder already being listed and is skipped.
        QVERIFY2(!f.contains("/loop/"), qPrintable(f));
        QVERIFY2(f.count("/up/") <= 1, qPrintable(f));
        if (!f.contains("/up/"))
            withoutLoop.append(f);
    }
    withoutLoop.sort();
    QStringList expected{root + "/elsewhere/four.pdf", root + "/one.mp4",
                         root + "/sub/deeper/three.png", root + "/sub/two.mp3"};
    expected.sort();
    QCOMPARE(withoutLoop, expected);
    // The same file reached through two different links is listed once for each route.
    QCOMPARE(files.count(root + "/sub/up/outside/four.pdf"), 1);
    QCOMPARE(files.size(), 5);

    // Files of a sub-folder come together, depth first.
    const int two = files.indexOf(root + "/sub/two.mp3");
    const int three = files.indexOf(root + "/sub/deeper/three.png");
    QVERIFY(two >= 0 && three >= 0);
    // Every entry between the two indices must lie under sub, so nothing from the root or from
    // elsewhere is interleaved with the sub-folder's files.
    for (int i = qMin(two, three) + 1; i < qMax(two, three); ++i)
        QVERIFY2(files.at(i).startsWith(root + "/sub/"), qPrintable(files.at(i)));
}

void TestMedialibCommon::fileListOfEmptyFolder()
{
    QTemporaryDir dir;
    QVERIFY(ICommon::getFileList(dir.path()).isEmpty());
    // A folder that does not exist gives an empty list, the same as an existing empty one.
    QVERIFY(ICommon::getFileList(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

void TestMedialibCommon::normalizePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("backslashes") << "D:\\media\\clip.mp4" << "D:/media/clip.mp4";
    QTest::newRow("doubled slash") << "/media//clip.mp4" << "/media/clip.mp4";
    // The expected results match one left-to-right pass that turns each pair of slashes into one:
    // three slashes give two and four give two. After backslashes become slashes, the "\\/" in the
    // mixed row collapses to one slash.
    QTest::newRow("run of three leaves two") << "/media///clip.mp4" << "/media//clip.mp4";
    QTest::newRow("run of four leaves two") << "/a////b" << "/a//b";
    QTest::newRow("network path loses one") << "\\\\server\\share" << "/server/share";
    QTest::newRow("mixed") << "C:\\x/y\\/z" << "C:/x/y/z";
    QTest::newRow("clean path unchanged") << "/home/u/m/clip.mp4" << "/home/u/m/clip.mp4";
    QTest::newRow("empty") << "" << "";
}

void TestMedialibCommon::normalizePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(ICommon::normalizePath(path), expected);
}

void TestMedialibCommon::escapeLikeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("bound");
    // The escape character is "/": it is doubled, and each of %, _, [, ], (, ) and & gets a "/" in
    // front. Only the literal form also doubles single quotes.
    QTest::newRow("percent and underscore") << "50%_off" << "50/%/_off" << "50/%/_off";
    QTest::newRow("quote") << "O'Neil" << "O''Neil" << "O'Neil";
    QTest::newRow("escape character first") << "a/b%" << "a//b/%" << "a//b/%";
    QTest::newRow("brackets and parentheses") << "[x](y)&" << "/[x/]/(y/)/&" << "/[x/]/(y/)/&";
    // "/" becomes "//" and "%" becomes "/%", giving "///%"; the escapes just inserted are not
    // escaped again.
    QTest::newRow("escaped slash not doubled again") << "/%" << "///%" << "///%";
    QTest::newRow("two quotes") << "''" << "''''" << "''";
    QTest::newRow("plain") << "clip" << "clip" << "clip";
}

void TestMedialibCommon::escapeLikeText()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QFETCH(QString, bound);
    QCOMPARE(ICommon::escapeLikeText(text), literal);
    QCOMPARE(ICommon::escapeLikePattern(text), bound);
}

void TestMedialibCommon::backupNameAndPrefixes()
{
    QCOMPARE(ICommon::getBackupFileName("/l/x.db"), QStringLiteral("/l/x.db.MRMBK"));
    // A marker inside the path is not filled in a second time.
    QCOMPARE(ICommon::getBackupFileName("/l/a%1%2b"), QStringLiteral("/l/a%1%2b.MRMBK"));
    // Prefixes are taken from the normalised path. A leading slash gives an empty first prefix,
    // and the backslash and doubled slash in "a\\b//c" collapse to give a, a/b and a/b/c.
    QCOMPARE(ICommon::splitPathPrefixes("/a/b"), (QStringList{"", "/a", "/a/b"}));
    QCOMPARE(ICommon::splitPathPrefixes("a\\b//c"), (QStringList{"a", "a/b", "a/b/c"}));
}

void TestMedialibCommon::likeMatching_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("contains");
    QTest::addColumn<bool>("startsWith");
    // Only ASCII letters compare without regard to case, so "Ä" and "ä" differ. For contains the
    // text must lie anywhere in value; for startsWith it must lie at the start.
    QTest::newRow("ascii case folded") << "xAbCx" << "abc" << true << false;
    QTest::newRow("non-ascii case kept") << QString::fromUtf8("Äbc") << QString::fromUtf8("äbc")
                                         << false << false;
    QTest::newRow("NUL inside") << QString::fromUtf8("a\0b", 3) << QString::fromUtf8("a\0b", 3)
                                << true << true;
    // Were the text cut at its NUL, "a" would be found in "xa"; the expected false shows that the
    // whole text is compared.
    QTest::newRow("NUL cut off would match") << "xa" << QString::fromUtf8("a\0b", 3) << false
                                             << false;
    QTest::newRow("longer text") << "ab" << "abc" << false << false;
    // An empty text matches any value in both modes.
    QTest::newRow("empty text") << "ab" << "" << true << true;
}

void TestMedialibCommon::likeMatching()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(bool, contains);
    QFETCH(bool, startsWith);
    QCOMPARE(StoreQuery::likeMatches(value, text, false), contains);
    QCOMPARE(StoreQuery::likeMatches(value, text, true), startsWith);
}

QTEST_GUILESS_MAIN(TestMedialibCommon)
#include "tst_medialib_common.moc"
