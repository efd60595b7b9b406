/*
 * Checks the settings-backed state object: the defaults it writes into a new store, how it treats
 * empty or odd stored values, language codes, the order of its login signals, the scrambled saved
 * login, the JSON account lists, the skin path and the USB write switch. Each slot begins with
 * freshOperator, which rewrites the store, syncs it, and builds a new singleton that reads the
 * store while it is constructed. rawGeneralSection reads the INI text directly, so file-level
 * checks see exactly what was written rather than what QSettings returns.
 */
#include "app/state/decodeoperator.h"
#include "account/core/advertisingthread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>
#include <QtTest>

// Each scenario starts from a store prepared through the previous object's
// QSettings (Qt caches a settings file per process, so the file is never
// deleted behind its back), then builds a fresh state object on it.
class TestDecodeOperator : public QObject
{
    Q_OBJECT

private:
    // The preset is written through the old instance's QSettings before the reset, so the new
    // instance starts from exactly those keys. The final sync flushes whatever defaults the new
    // instance stored while it was built, so checks on the file see them.
    DecodeOperator *freshOperator(const QVariantMap &preset = QVariantMap())
    {
        QSettings *settings = DecodeOperator::instance()->settings;
        settings->clear();
        for (auto it = preset.begin(); it != preset.end(); ++it)
            settings->setValue(it.key(), it.value());
        settings->sync();
        DecodeOperator::resetInstanceForTest();
        DecodeOperator *op = DecodeOperator::instance();
        op->settings->sync();
        return op;
    }

    // Splits each line at its first '='. Lines with no '=' or starting with one, such as a section
    // header or a blank line, are skipped. Values stay in their raw INI form, for example
    // @Size(1920 1080) rather than a QSize. Keys from every section end up in one map, which works
    // here because no test writes a group.
    static QMap<QString, QString> rawGeneralSection(const QString &fileName)
    {
        QFile file(fileName);
        QMap<QString, QString> entries;
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0)
                entries.insert(line.left(eq), line.mid(eq + 1));
        }
        return entries;
    }

private slots:
    // The store must hold exactly these eight keys. QMap keeps its keys sorted, and uppercase
    // sorts before lowercase, so the expected list starts with Language.
    void freshStoreHoldsExactlyTheDefaults()
    {
        DecodeOperator *op = freshOperator();
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Velmora"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("LumaretAssist"));

        // Relies on XDG_CONFIG_HOME being set for the test process, so the store lands in a test
        // folder.
        const QString fileName = op->settings->fileName();
        QVERIFY2(fileName.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")), qPrintable(fileName));
        QVERIFY(fileName.endsWith(QStringLiteral("Velmora/LumaretAssist.conf")));

        const QMap<QString, QString> raw = rawGeneralSection(fileName);
        const QStringList expectedKeys = {
            "Language", "audioTranscoderCodeRate", "decodeMaxSize", "skinQssFilePath",
            "transcoderPath", "useDecoeMaxSize", "videoTranscoderMode", "videoTranscoderQuality"};
        QCOMPARE(raw.keys(), expectedKeys);
        QCOMPARE(raw.value("videoTranscoderMode"), QStringLiteral("0"));
        QCOMPARE(raw.value("videoTranscoderQuality"), QStringLiteral("1"));
        QCOMPARE(raw.value("audioTranscoderCodeRate"), QStringLiteral("1"));
        QCOMPARE(raw.value("useDecoeMaxSize"), QStringLiteral("false"));
        QCOMPARE(raw.value("decodeMaxSize"), QStringLiteral("@Size(1920 1080)"));
        QCOMPARE(raw.value("Language"), QStringLiteral("cn"));

        // These two paths are read through QSettings, so the comparison does not depend on how the
        // INI text encodes non-ASCII characters or the application folder.
        QCOMPARE(op->settings->value("transcoderPath").toString(), QDir::homePath() + QStringLiteral("/Lumaret转码"));
        QCOMPARE(op->settings->value("skinQssFilePath").toString(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/lumaretPCTool.qss"));
        QCOMPARE(op->settings->value("decodeMaxSize").toSize(), QSize(1920, 1080));

        // A new store starts logged out and in Chinese (0), with the pool and the advertising
        // thread created but the thread not yet started.
        QVERIFY(!op->isLogin());
        QVERIFY(!op->loginState());
        QCOMPARE(op->language(), 0);
        QVERIFY(op->pool);
        QVERIFY(op->advertisingThread());
        QVERIFY(!op->advertisingThread()->isRunning());
    }

    void settingsFileIsPrivate()
    {
        DecodeOperator *op = freshOperator();
        op->settings->setValue("Accounter", QByteArray("{}"));
        op->settings->sync();
        const QFileInfo info(op->settings->fileName());
        QVERIFY(info.exists());
        // Every group and other read or write bit must be clear once a sensitive key has been
        // written and synced.
        QCOMPARE(int(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)), 0);
    }

    // Each row stores one value before construction. Empty strings for the output folder, modes,
    // quality, code rate and flag are replaced by defaults; a stored size is kept. The skin path
    // default replaces only a null value, so an empty string stays empty.
    void defaultRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        const QString home = QDir::homePath() + QStringLiteral("/Lumaret转码");
        QTest::newRow("empty output folder replaced") << "transcoderPath" << QVariant(QStringLiteral("")) << QVariant(home);
        QTest::newRow("output folder kept") << "transcoderPath" << QVariant("/media/out") << QVariant("/media/out");
        QTest::newRow("empty video mode replaced") << "videoTranscoderMode" << QVariant(QStringLiteral("")) << QVariant(0);
        QTest::newRow("video mode kept") << "videoTranscoderMode" << QVariant(2) << QVariant(2);
        QTest::newRow("empty quality replaced") << "videoTranscoderQuality" << QVariant(QStringLiteral("")) << QVariant(1);
        QTest::newRow("empty code rate replaced") << "audioTranscoderCodeRate" << QVariant(QStringLiteral("")) << QVariant(1);
        QTest::newRow("empty max-size flag replaced") << "useDecoeMaxSize" << QVariant(QStringLiteral("")) << QVariant(false);
        QTest::newRow("max-size flag kept") << "useDecoeMaxSize" << QVariant(true) << QVariant(true);
        QTest::newRow("stored size never replaced") << "decodeMaxSize" << QVariant(QSize(640, 360)) << QVariant(QSize(640, 360));
        QTest::newRow("empty skin path kept (only null is replaced)") << "skinQssFilePath" << QVariant(QStringLiteral("")) << QVariant(QString());
    }

    // Sizes are compared as QSize and everything else as text, so 0 and "0" count as equal.
    // Building the object must never write the two audio keys checked below.
    void defaultRules()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        DecodeOperator *op = freshOperator({{key, stored}});
        const QVariant value = op->settings->value(key);
        if (expected.type() == QVariant::Size)
            QCOMPARE(value.toSize(), expected.toSize());
        else
            QCOMPARE(value.toString(), expected.toString());
        QVERIFY(!op->settings->contains("audioTranscoderMode"));
        QVERIFY(!op->settings->contains("audioTranscoderSamplingRate"));
    }

    // Only the exact lowercase 'en' selects English (1). Anything else, including 'EN' or a
    // missing key, gives Chinese (0), and the stored value is rewritten to 'cn'.
    void language_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("en") << QVariant("en") << 1 << "en";
        QTest::newRow("cn") << QVariant("cn") << 0 << "cn";
        QTest::newRow("EN is not English") << QVariant("EN") << 0 << "cn";
        QTest::newRow("absent") << QVariant() << 0 << "cn";
    }

    void language()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, language);
        QFETCH(QString, storedAfter);
        QVariantMap preset;
        if (stored.isValid())
            preset.insert("Language", stored);
        DecodeOperator *op = freshOperator(preset);
        QCOMPARE(op->language(), language);
        QCOMPARE(op->isChinese(), language == 0);
        QCOMPARE(op->settings->value("Language").toString(), storedAfter);
    }

    // Only 0 and 1 have codes; any other number gives an empty string.
    void languageCodes()
    {
        QCOMPARE(DecodeOperator::languageCode(0), QStringLiteral("cn"));
        QCOMPARE(DecodeOperator::languageCode(1), QStringLiteral("en"));
        QCOMPARE(DecodeOperator::languageCode(7), QString());
        QVERIFY(DecodeOperator::isEnglishCode("en"));
        QVERIFY(!DecodeOperator::isEnglishCode("EN"));
    }

    // With Loginstate stored as true, loginState() reads the stored flag, while isLogin() stays
    // false until setLoginState is called on this object.
    void loginStateSignalsInOrder()
    {
        DecodeOperator *op = freshOperator({{"Loginstate", true}});
        QVERIFY(op->loginState());
        QVERIFY(!op->isLogin());

        QStringList events;
        connect(op, &DecodeOperator::sigTokenChanged, this, [&](const QString &id, const QString &token) {
            events << QStringLiteral("token(%1,%2) isLogin=%3").arg(id, token).arg(op->isLogin());
        });
        connect(op, &DecodeOperator::sigIsLogin, this, [&](bool login) {
            events << QStringLiteral("login(%1)").arg(login);
        });

        // Turning the login on emits only sigIsLogin, with no token signal.
        op->setLoginState(true);
        QCOMPARE(events, QStringList() << "login(1)");
        QVERIFY(op->isLogin());

        op->setUserIdAndToken("42", "tok");
        QCOMPARE(op->userId(), QStringLiteral("42"));
        QCOMPARE(op->token(), QStringLiteral("tok"));
        op->setUserIdAndToken("42", "tok"); // emitted also when unchanged

        events.clear();
        // Logging out first clears the id and token, emitting sigTokenChanged with empty values
        // while isLogin() already reads false. It then emits sigIsLogin(false) and stores false.
        op->setLoginState(false);
        QCOMPARE(events, QStringList() << "token(,) isLogin=0" << "login(0)");
        QVERIFY(op->userId().isEmpty());
        QVERIFY(op->token().isEmpty());
        QCOMPARE(op->settings->value("Loginstate").toBool(), false);

        events.clear();
        op->setLoginState(false); // unchanged: still announced
        QCOMPARE(events.size(), 2);
    }

    // The stored form is the account, '||', then the scrambled password. These rows use QChar(1)
    // characters and '|' so that the split on load is tested against characters that could be
    // mistaken for the separator, including a password that ends in them.
    void savedLogin_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "13800000000" << "secret-1";
        QTest::newRow("empty pair") << "" << "";
        QTest::newRow("scrambles into separators") << "a@b.c" << QString(QChar(1)) + QChar(1) + "x";
        QTest::newRow("ends in separator") << "a@b.c" << QString("pw") + QChar(1) + QChar(1);
        QTest::newRow("punctuation") << "user@example.org" << "|| |=~}";
    }

    void savedLogin()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        DecodeOperator *op = freshOperator();
        QVERIFY(op->saveLoginAccount(account, password));
        const QString stored = op->settings->value("LoginAccount").toString();
        QVERIFY(stored.startsWith(account + "||"));
        // Skipped for an empty password, because every string contains the empty string.
        if (!password.isEmpty())
            QVERIFY2(!stored.contains(password), "password stored in the clear");
        QString loadedAccount = "untouched";
        QString loadedPassword = "untouched";
        QVERIFY(op->loadLoginAccount(loadedAccount, loadedPassword));
        QCOMPARE(loadedAccount, account);
        QCOMPARE(loadedPassword, password);
    }

    void savedLoginRefusals()
    {
        DecodeOperator *op = freshOperator();
        QString account = "keep";
        QString password = "keep";
        // With nothing stored, loading fails and leaves the output strings untouched.
        QVERIFY(!op->loadLoginAccount(account, password));
        QCOMPARE(account, QStringLiteral("keep"));

        QVERIFY(op->saveLoginAccount("first@x.y", "pw"));
        // A password whose stored form would not come back exactly is refused
        // and the previous saved login stays.
        QVERIFY(!op->saveLoginAccount("second@x.y", QStringLiteral("密码")));
        QVERIFY(op->loadLoginAccount(account, password));
        QCOMPARE(account, QStringLiteral("first@x.y"));
        QCOMPARE(password, QStringLiteral("pw"));

        // A stored value without '||' is rejected, and the outputs keep their old contents.
        op->settings->setValue("LoginAccount", "no separator");
        account = password = "keep";
        QVERIFY(!op->loadLoginAccount(account, password));
        QCOMPARE(password, QStringLiteral("keep"));
    }

    // The scramble key is read from LoginAccountKey when it is set. The stored form changes with
    // the key, and loading uses the same key, so the password still comes back.
    void scrambleKeyComesFromSettings()
    {
        DecodeOperator *op = freshOperator();
        QVERIFY(op->saveLoginAccount("a", "abc"));
        const QString withDefault = op->settings->value("LoginAccount").toString();
        op->settings->setValue("LoginAccountKey", "Q");
        QVERIFY(op->saveLoginAccount("a", "abc"));
        const QString withSetting = op->settings->value("LoginAccount").toString();
        QVERIFY(withDefault != withSetting);
        QCOMPARE(withSetting, QStringLiteral("a||") + DecodeOperator::scrambleText("abc", 'Q'));
        QString account, password;
        QVERIFY(op->loadLoginAccount(account, password));
        QCOMPARE(password, QStringLiteral("abc"));
    }

    // Scrambling twice with the same key gives back the text, and 'A' with key 'A' gives the zero
    // character, which matches a per-character XOR. An empty string stays empty. scrambleLatin1
    // must change its input and round-trip it the same way.
    void scrambleFunctions()
    {
        QCOMPARE(DecodeOperator::scrambleText(QString(), 'x'), QString());
        QCOMPARE(DecodeOperator::scrambleText(DecodeOperator::scrambleText("Pa55 w0rd!", 'K'), 'K'), QStringLiteral("Pa55 w0rd!"));
        QCOMPARE(DecodeOperator::scrambleText("A", 'A'), QString(QChar(0)));
        const QString latin = DecodeOperator::scrambleLatin1("cGFzcw==", QChar('~'));
        QVERIFY(latin != QStringLiteral("cGFzcw=="));
        QCOMPARE(DecodeOperator::scrambleLatin1(latin, QChar('~')), QStringLiteral("cGFzcw=="));
    }

    // Accounter is stored as indented JSON. addAccountInfo keeps the first entry for each number,
    // so a second '138' neither renames it nor adds a row, and the list stays in insertion order.
    // An unreadable AccInfos reads as empty and the next add starts a new list. An Accounter that
    // holds a JSON array reads as an empty object.
    void accountRecords()
    {
        DecodeOperator *op = freshOperator();
        QVERIFY(op->accounter().isEmpty());
        QJsonObject profile{{"userName", "abc"}, {"company", "ACME"}};
        op->setAccounter(profile);
        QCOMPARE(op->accounter(), profile);
        QVERIFY(op->settings->value("Accounter").toByteArray().contains("\n    \"company\""));

        op->addAccountInfo("138", "first");
        op->addAccountInfo("139", "second");
        op->addAccountInfo("138", "renamed");
        const QJsonArray history = op->accountInfos();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(0).toObject().value("name").toString(), QStringLiteral("first"));
        QCOMPARE(history.at(1).toObject().value("number").toString(), QStringLiteral("139"));

        op->settings->setValue("AccInfos", QByteArray("not json ["));
        QVERIFY(op->accountInfos().isEmpty());
        op->addAccountInfo("140", "fresh");
        QCOMPARE(op->accountInfos().size(), 1);

        op->settings->setValue("Accounter", QByteArray("[1,2]"));
        QVERIFY(op->accounter().isEmpty());
    }

    // Users are kept once per name, the first entry wins, and maPass is stored as an empty string,
    // so the given password never reaches the store.
    void consoleUsersKeepNoPassword()
    {
        DecodeOperator *op = freshOperator();
        op->addMaUser("administrator", "admin-secret");
        op->addMaUser("guest", "");
        op->addMaUser("administrator", "other");
        const QJsonArray users = op->maUsers();
        QCOMPARE(users.size(), 2);
        QCOMPARE(users.at(0).toObject().value("maUser").toString(), QStringLiteral("administrator"));
        QVERIFY(users.at(0).toObject().contains("maPass"));
        QCOMPARE(users.at(0).toObject().value("maPass").toString(), QString());
        QVERIFY(!op->settings->value("MAUsers").toByteArray().contains("admin-secret"));
    }

    // Unset parameters read as empty strings. Non-ASCII text must survive a write and a read.
    void deviceParameters()
    {
        DecodeOperator *op = freshOperator();
        QCOMPARE(op->devParas1(), QString());
        op->setDevParas1("75");
        op->setDevParas2(QStringLiteral("大发送卡(230w)"));
        QCOMPARE(op->devParas1(), QStringLiteral("75"));
        QCOMPARE(op->devParas2(), QStringLiteral("大发送卡(230w)"));
    }

    // setSkinQssFilePath keeps only the file name and places it in the application folder, so
    // <tmp>/blue.qss becomes <appdir>/blue.qss. The signal fires only when the stored path
    // changes, including a change to empty.
    void skinPath()
    {
        QTemporaryDir dir;
        DecodeOperator *op = freshOperator();
        // The default path points at a file that is not there: it reads empty
        // and the store is cleared.
        QCOMPARE(op->skinQssFilePath(), QString());
        QCOMPARE(op->settings->value("skinQssFilePath").toString(), QString());

        QSignalSpy spy(op, &DecodeOperator::skinChangedSingal);
        op->setSkinQssFilePath(dir.path() + "/blue.qss");
        const QString expected = QCoreApplication::applicationDirPath() + "/blue.qss";
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), expected);
        QCOMPARE(op->settings->value("skinQssFilePath").toString(), expected);
        op->setSkinQssFilePath(expected);
        QCOMPARE(spy.count(), 1);
        op->setSkinQssFilePath(QString());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toString(), QString());
    }

    void usbWriteProtection()
    {
        DecodeOperator *op = freshOperator();
        // Each set returns 0 on success, and the read follows the last value written.
        QVERIFY(op->isUDiskWritable()); // nothing stored yet
        QCOMPARE(op->setUDiskWritable(false), 0L);
        QVERIFY(!op->isUDiskWritable());
        QCOMPARE(op->setUDiskWritable(true), 0L);
        QVERIFY(op->isUDiskWritable());
        QCOMPARE(op->setUDiskWritable(false), 0L);
    }

    void usbWriteProtectionFailureIsReported()
    {
        DecodeOperator *op = freshOperator();
        const QByteArray saved = qgetenv("LUMARET_REGISTRY_DIR");
        QTemporaryDir dir;
        // A registry folder below a plain file can never be created, not even
        // by root: every write must fail and say so.
        QFile blocker(dir.path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Pointing the registry below a plain file makes the write fail. The read then finds
        // nothing stored there and gives the writable default.
        qputenv("LUMARET_REGISTRY_DIR", QFile::encodeName(dir.path() + "/file/registry"));
        const long status = op->setUDiskWritable(false);
        QVERIFY2(status != 0, "a failed write was reported as success");
        QVERIFY(op->isUDiskWritable());
        // Restored so that later slots use the registry folder the test run started with.
        qputenv("LUMARET_REGISTRY_DIR", saved);
    }

    // Empty input maps to empty output in both directions, and non-ASCII text round-trips.
    void utf8Helpers()
    {
        QCOMPARE(utf8ToString(QByteArray()), QString());
        QCOMPARE(stringToUtf8(QString()), QByteArray());
        QCOMPARE(utf8ToString(stringToUtf8(QStringLiteral("转码"))), QStringLiteral("转码"));
    }
};

// Runs under a QCoreApplication; the state object is tested without widgets.
QTEST_GUILESS_MAIN(TestDecodeOperator)
#include "tst_decodeoperator.moc"
