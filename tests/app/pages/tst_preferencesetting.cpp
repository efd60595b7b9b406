// The skin preference: its entries with and without the skin file beside
// the program, and what a choice stores.

#include "app/pages/preferencesetting.h"
#include "app/state/decodeoperator.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// Builds PreferenceSetting pages with the skin stylesheet beside the test program either present
// or absent. Each test checks the skin combo box entries, the file name each entry maps to, what
// choosing an entry stores in DecodeOperator and signals, and how selectSkin picks an entry from a
// stored path. cleanup removes the skin file after each test, so every test creates it itself when
// it needs it.
class TestPreferenceSetting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void entries_data();
    void entries();
    void choiceIsStored();
    void selectSkinByFileName_data();
    void selectSkinByFileName();

private:
    static QString skinFile();
    static void setSkinFilePresent(bool present);
};

QString TestPreferenceSetting::skinFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lumaretPCTool.qss");
}

// A failing QVERIFY here only returns from this helper; the calling test is still marked failed.
void TestPreferenceSetting::setSkinFilePresent(bool present)
{
    if (!present) {
        QFile::remove(skinFile());
        return;
    }
    QFile file(skinFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("QWidget { color: #123456; }\n");
}

// Creates the DecodeOperator singleton before any page, so the pages and the signal spies share
// it.
void TestPreferenceSetting::initTestCase()
{
    DecodeOperator::instance();
}

void TestPreferenceSetting::cleanup()
{
    setSkinFilePresent(false);
}

void TestPreferenceSetting::entries_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("without the skin file") << false << QStringList{QStringLiteral("原版皮肤")};
    QTest::newRow("with the skin file")
        << true << QStringList{QStringLiteral("原版皮肤"), QStringLiteral("科技蓝")};
}

void TestPreferenceSetting::entries()
{
    QFETCH(bool, present);
    QFETCH(QStringList, items);
    setSkinFilePresent(present);

    DecodeOperator *op = DecodeOperator::instance();
    // Read before the page exists and compared at the end, to show that construction writes
    // nothing.
    const QVariant storedBefore = op->settings->value(QStringLiteral("skinQssFilePath"));
    QSignalSpy changed(op, &DecodeOperator::skinChangedSingal);

    PreferenceSetting page;
    auto *combo = page.findChild<QComboBox *>(QStringLiteral("comboBox_skin"));
    QVERIFY(combo);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(combo->currentIndex(), 0);
    // The "?" default shows that the built-in entry must exist in skinFiles with an empty file
    // name, not be missing.
    QCOMPARE(page.skinFiles().value(QStringLiteral("原版皮肤"), QStringLiteral("?")), QString());
    if (present)
        QCOMPARE(page.skinFiles().value(QStringLiteral("科技蓝")), QStringLiteral("lumaretPCTool.qss"));

    // Building the page changes no setting.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(op->settings->value(QStringLiteral("skinQssFilePath")), storedBefore);
}

void TestPreferenceSetting::choiceIsStored()
{
    setSkinFilePresent(true);
    DecodeOperator *op = DecodeOperator::instance();
    // Clears the stored path first so that choosing entry 1 is a real change. The spy is attached
    // after the page is built, so only the two choices are counted.
    op->setSkinQssFilePath(QString());

    PreferenceSetting page;
    auto *combo = page.findChild<QComboBox *>(QStringLiteral("comboBox_skin"));
    QSignalSpy changed(op, &DecodeOperator::skinChangedSingal);

    combo->setCurrentIndex(1);
    QCOMPARE(changed.size(), 1);
    // The signal and the setting carry the full path beside the program, while skinFiles keeps
    // only the file name.
    QCOMPARE(changed.last().at(0).toString(), skinFile());
    QCOMPARE(op->skinQssFilePath(), skinFile());

    combo->setCurrentIndex(0);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().at(0).toString(), QString());
    QCOMPARE(op->skinQssFilePath(), QString());
}

void TestPreferenceSetting::selectSkinByFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("index");
    QTest::newRow("skin file elsewhere") << "/somewhere/else/lumaretPCTool.qss" << 1;
    QTest::newRow("built-in look") << "" << 0;
    QTest::newRow("unknown file") << "/tmp/other.qss" << -1;
    QTest::newRow("other case") << "/tmp/LUMARETPCTOOL.qss" << -1;
}

void TestPreferenceSetting::selectSkinByFileName()
{
    QFETCH(QString, path);
    QFETCH(int, index);
    setSkinFilePresent(true);
    PreferenceSetting page;
    auto *combo = page.findChild<QComboBox *>(QStringLiteral("comboBox_skin"));
    // The combo starts on an entry other than the expected one, so a selectSkin that does nothing
    // fails the check; -1 rows expect no entry selected. The rows show matching by file name
    // alone, ignoring the folder, and with case significant.
    combo->setCurrentIndex(index == 1 ? 0 : 1);
    page.selectSkin(path);
    QCOMPARE(combo->currentIndex(), index);
}

QTEST_MAIN(TestPreferenceSetting)
#include "tst_preferencesetting.moc"
