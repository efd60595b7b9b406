// The resource panel on a generated library: search as you type with texts
// that mean something to SQL and to QString::arg, the toggles and their
// placeholder, the six sorts from the blank-space menu, the page choice and
// the folder change.

#include "browserfixture.h"

#include "medialib/browser/dustbinemptytipview.h"
#include "medialib/browser/resourceaddtipview.h"
#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/resourceviewpanel.h"
#include "medialib/browser/searchtypelabel.h"
#include "medialib/store/explorer.h"
#include "medialib/store/setting.h"
#include "src/lumaretresources.h"
#include "tests/support/testmain.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <memory>

// Test functions share one library and one panel. initTestCase fills the library and builds the
// panel once. init restores the sort type, the search toggles, the shown folder and the search
// text before every test function and every data row.
class TestMedialibBrowserPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void placeholderFollowsToggles();
    void searchFindsLiterally_data();
    void searchFindsLiterally();
    void sixSortsFromTheMenu();
    void pageChoice();
    void folderChangeClearsText();
    void storeChangesSearchAgain();
    void dropOnTheAddPageImports();
    void textsStayChineseInEnglish();

private:
    void typeText(const QString &text);
    QStringList sortedGrid() const;

    QTemporaryDir m_dir;
    // Built only after the library is filled and the All folder is selected, so its first grid
    // already lists every stored resource.
    std::unique_ptr<ResourceViewPanel> m_panel;
    IFolderPtr m_sortFolder;
    IFolderPtr m_emptyFolder;
    // sixSortsFromTheMenu takes both date orders straight from this list, so each path must be
    // appended right after its file is stored.
    QStringList m_sortPaths; // in the order they were added
};

// Each of the eight media names carries a case a search could get wrong: a capital letter, Chinese
// characters, a quote, the SQL LIKE wildcards % and _, and the QString::arg marker %1. The labels
// l_ve and live differ only where a LIKE underscore matches any character, so a label search that
// read l_ve as a pattern would also find Clip02.png.
void TestMedialibBrowserPanel::initTestCase()
{
    BrowserFixture::setApplicationNames();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(BrowserFixture::createLibrary(m_dir.path(), error), qPrintable(error));

    const QString media = m_dir.filePath(QStringLiteral("media/"));
    const QStringList names{QStringLiteral("clip01.png"),   QStringLiteral("Clip02.png"),
                            QStringLiteral("标签测试.png"), QStringLiteral("a'b.png"),
                            QStringLiteral("100%.png"),     QStringLiteral("x_y.png"),
                            QStringLiteral("%1 note.png"),  QStringLiteral("plain.png")};
    QStringList paths;
    for (const QString &name : names) {
        QVERIFY(BrowserFixture::writePng(media + name, 32, 18, Qt::darkGreen));
        paths.append(media + name);
    }
    // The fixture returns the stored resources, so a count of eight means no name was refused.
    QCOMPARE(BrowserFixture::add(paths).size(), names.size());
    IExplorer *explorer = Explorer::instance();
    QVERIFY(explorer->addLabel(QStringLiteral("l_ve"), error));
    QVERIFY(explorer->addLabel(QStringLiteral("live"), error));
    explorer->addResourceLabel(media + QStringLiteral("clip01.png"), QStringLiteral("l_ve"), error);
    explorer->addResourceLabel(media + QStringLiteral("Clip02.png"), QStringLiteral("live"), error);

    // Files of distinct sizes, names and add dates in one ordinary folder.
    m_sortFolder = explorer->addFolder(QStringLiteral("sorted"), 0, error);
    m_emptyFolder = explorer->addFolder(QStringLiteral("empty"), 0, error);
    QVERIFY(m_sortFolder && m_emptyFolder);
    const QString sorted = m_dir.filePath(QStringLiteral("sorted/"));
    const QList<QPair<QString, int>> files{{QStringLiteral("mmm.png"), 40},
                                           {QStringLiteral("bbb.png"), 5},
                                           {QStringLiteral("zzz.png"), 20},
                                           {QStringLiteral("aaa.png"), 60}};
    for (const auto &file : files) {
        const QString path = sorted + file.first;
        // The expected size orders are read back from the files with QFileInfo, so they follow the
        // sizes these calls actually produce rather than the numbers in the list.
        QVERIFY(BrowserFixture::writePng(path, 64, 64, Qt::gray, file.second));
        // Each file is stored on its own rather than in one batch, so every file gets its own add
        // date for the date sorts.
        QCOMPARE(BrowserFixture::add({path}).size(), 1);
        QVERIFY(explorer->addResourcesToFolder({path}, m_sortFolder->id(), error));
        m_sortPaths.append(path);
        QTest::qWait(5); // distinct add dates
    }
    BrowserFixture::selectFolder(BrowserFixture::allFolder());
    m_panel = std::make_unique<ResourceViewPanel>();
    m_panel->resize(900, 600);
    m_panel->show();
}

// Every row of searchFindsLiterally passes through here too. Each one therefore starts from sort
// type 0, all three toggles on and an empty search line.
void TestMedialibBrowserPanel::init()
{
    Setting::instance()->setSortType(0);
    Setting::instance()->setSearchTypeList({1, 0, 2});
    BrowserFixture::selectFolder(BrowserFixture::allFolder());
    m_panel->searchLineEdit()->clear();
}

void TestMedialibBrowserPanel::typeText(const QString &text)
{
    QLineEdit *line = m_panel->searchLineEdit();
    line->clear();
    line->setFocus();
    // ASCII text goes through simulated key presses. Text with any character at or above 128, such
    // as 签测, is inserted in one step instead. Either way, the final comparison confirms the line
    // holds exactly the wanted text.
    bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
        QTest::keyClicks(line, text);
    else
        line->insert(text);
    QCOMPARE(line->text(), text);
}

// Sorting the grid's names lets search results be compared regardless of the current sort type.
QStringList TestMedialibBrowserPanel::sortedGrid() const
{
    QStringList names = BrowserFixture::gridNames(m_panel->resourceView());
    names.sort();
    return names;
}

// The checks pair codes with words: with 1 off the list is {0, 2} and the placeholder reads
// 关键字;标签, so 0 is 关键字, 1 is 首字母 and 2 is 标签. The placeholder joins the checked words with ';' in
// the stored order. The default 1, 0, 2 therefore reads 首字母;关键字;标签, while re-checking 1 stores {0,
// 1, 2} and reads 关键字;首字母;标签.
void TestMedialibBrowserPanel::placeholderFollowsToggles()
{
    // Fresh settings: the toggles follow the default order 1, 0, 2.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
              QCoreApplication::applicationName())
        .remove(QStringLiteral("searchTypeList"));
    // A new panel rather than m_panel, so it reads the settings only after the stored list was
    // removed.
    ResourceViewPanel fresh;
    QCOMPARE(fresh.searchLineEdit()->placeholderText(), QStringLiteral("首字母;关键字;标签"));
    for (int code : {0, 1, 2})
        QVERIFY(fresh.searchTypeLabel(code)->isChecked());

    // A press inverts one toggle and stores the checked codes in code order.
    QTest::mouseClick(fresh.searchTypeLabel(1), Qt::LeftButton);
    QVERIFY(!fresh.searchTypeLabel(1)->isChecked());
    // Each part of a toggle mirrors its state as the string property customCheck. Here the pressed
    // toggle 1 reads "false" while toggle 0 still reads "true".
    for (const char *part : {"panelFrame", "textLabel", "iconLabel"}) {
        QWidget *widget = fresh.searchTypeLabel(1)->findChild<QWidget *>(QLatin1String(part));
        QVERIFY(widget);
        QCOMPARE(widget->property("customCheck").toString(), QStringLiteral("false"));
        QCOMPARE(fresh.searchTypeLabel(0)->findChild<QWidget *>(QLatin1String(part))
                     ->property("customCheck")
                     .toString(),
                 QStringLiteral("true"));
    }
    QCOMPARE(Setting::instance()->searchTypeList({9}), QList<int>({0, 2}));
    QCOMPARE(fresh.searchLineEdit()->placeholderText(), QStringLiteral("关键字;标签"));
    QTest::mouseClick(fresh.searchTypeLabel(1), Qt::LeftButton);
    QCOMPARE(Setting::instance()->searchTypeList({9}), QList<int>({0, 1, 2}));
    QCOMPARE(fresh.searchLineEdit()->placeholderText(), QStringLiteral("关键字;首字母;标签"));

    // All off: an empty list, an empty placeholder.
    for (int code : {0, 1, 2})
        QTest::mouseClick(fresh.searchTypeLabel(code), Qt::LeftButton);
    QCOMPARE(Setting::instance()->searchTypeList({9}), QList<int>());
    QCOMPARE(fresh.searchLineEdit()->placeholderText(), QString());
}

// The rows pin down each code. Code 0 finds the text anywhere in the file name, ignoring case.
// Code 1 finds it only at the start, so ip finds nothing with 1 but both clips with 0. Code 2
// matches labels, never file names. The %, _ and quote rows expect only names that literally hold
// those characters; a LIKE wildcard would match far more. With no toggle on, the text filters
// nothing and all twelve resources show.
void TestMedialibBrowserPanel::searchFindsLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QStringList>("expected");

    const QStringList clips{QStringLiteral("Clip02.png"), QStringLiteral("clip01.png")};
    QTest::newRow("keyword, any case") << "cl" << QList<int>{0} << clips;
    QTest::newRow("initial") << "cl" << QList<int>{1} << clips;
    QTest::newRow("initial is a prefix") << "ip" << QList<int>{1} << QStringList();
    QTest::newRow("keyword inside") << "ip" << QList<int>{0} << clips;
    QTest::newRow("quote") << "'" << QList<int>{0} << QStringList{"a'b.png"};
    QTest::newRow("quote inside") << "a'b" << QList<int>{1, 0} << QStringList{"a'b.png"};
    QTest::newRow("percent") << "%" << QList<int>{0} << QStringList{"%1 note.png", "100%.png"};
    QTest::newRow("underscore") << "_" << QList<int>{0} << QStringList{"x_y.png"};
    QTest::newRow("arg marker") << "%1" << QList<int>{0} << QStringList{"%1 note.png"};
    QTest::newRow("arg marker prefix") << "%1" << QList<int>{1} << QStringList{"%1 note.png"};
    QTest::newRow("label with underscore") << "l_ve" << QList<int>{2} << QStringList{"clip01.png"};
    QTest::newRow("label exact") << "live" << QList<int>{2} << QStringList{"Clip02.png"};
    QTest::newRow("label is not a keyword") << "live" << QList<int>{0} << QStringList();
    QTest::newRow("chinese keyword") << "签测" << QList<int>{0} << QStringList{"标签测试.png"};
    QTest::newRow("chinese prefix") << "标签" << QList<int>{1, 0, 2}
                                    << QStringList{"标签测试.png"};
    QTest::newRow("no toggle lists everything")
        << "cl" << QList<int>{}
        << QStringList{"%1 note.png", "100%.png", "Clip02.png", "a'b.png", "aaa.png", "bbb.png",
                       "clip01.png", "mmm.png", "plain.png", "x_y.png", "zzz.png", "标签测试.png"};
}

// The row's toggles are stored before typing, so the search that typing triggers already uses
// them.
void TestMedialibBrowserPanel::searchFindsLiterally()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, types);
    QFETCH(QStringList, expected);
    Setting::instance()->setSearchTypeList(types);
    typeText(text);
    QStringList want = expected;
    want.sort();
    QCOMPARE(sortedGrid(), want);
    // A folder with resources but no hits keeps the (empty) grid.
    QVERIFY(!m_panel->resourceView()->isHidden());
    // The add page stays hidden even for a row with no hits, because the All folder itself holds
    // resources.
    QVERIFY(m_panel->resourceAddTipView()->isHidden());
}

// Arrange entries 1 to 6 map to the orders in expected: size down, size up, name down, name up,
// date down, date up. For dates, the files were added as mmm, bbb, zzz, aaa, which is code 6; code
// 5 gives aaa, zzz, bbb, mmm.
void TestMedialibBrowserPanel::sixSortsFromTheMenu()
{
    BrowserFixture::selectFolder(m_sortFolder);
    QCOMPARE(BrowserFixture::gridNames(m_panel->resourceView()).size(), 4);

    auto namesOf = [](QStringList paths) {
        for (QString &path : paths)
            path = QFileInfo(path).fileName();
        return paths;
    };
    QStringList bySizeDown = m_sortPaths;
    std::sort(bySizeDown.begin(), bySizeDown.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).size() > QFileInfo(b).size();
    });
    QStringList bySizeUp = bySizeDown;
    std::reverse(bySizeUp.begin(), bySizeUp.end());
    QStringList byNameUp = namesOf(m_sortPaths);
    byNameUp.sort();
    QStringList byNameDown = byNameUp;
    std::reverse(byNameDown.begin(), byNameDown.end());
    QStringList byDateUp = namesOf(m_sortPaths);
    QStringList byDateDown = byDateUp;
    std::reverse(byDateDown.begin(), byDateDown.end());
    const QList<QStringList> expected{namesOf(bySizeDown), namesOf(bySizeUp), byNameDown,
                                      byNameUp,            byDateDown,        byDateUp};

    for (int code = 1; code <= 6; ++code) {
        std::unique_ptr<QMenu> menu(m_panel->resourceView()->createBlankMenu());
        // The blank menu's second action carries the arrange submenu. Its seven actions are index
        // 0 plus the six sort entries at indexes 1 to 6, each holding its code as data.
        QMenu *arrange = menu->actions().at(1)->menu();
        QVERIFY(arrange);
        QCOMPARE(arrange->actions().size(), 7);
        QAction *entry = arrange->actions().at(code);
        QCOMPARE(entry->data().toInt(), code);
        // The loop starts from sort type 0 set in init and moves to a new code each time, so the
        // entry about to be triggered is never already checked.
        QVERIFY(!entry->isChecked());
        entry->trigger();
        QCOMPARE(Setting::instance()->sortType(0), code);
        QCOMPARE(BrowserFixture::gridNames(m_panel->resourceView()), expected.at(code - 1));
    }

    // The checked entry again: no new search, the tiles stay the same items.
    QListWidgetItem *first = m_panel->resourceView()->listWidget()->item(0);
    std::unique_ptr<QMenu> menu(m_panel->resourceView()->createBlankMenu());
    QAction *checked = menu->actions().at(1)->menu()->actions().at(6);
    QVERIFY(checked->isChecked());
    checked->trigger();
    QCOMPARE(m_panel->resourceView()->listWidget()->item(0), first);
}

// For each folder exactly one of three pages shows. The dustbin tip shows for an empty dustbin,
// the add tip for an empty ordinary folder or no folder at all, and the grid otherwise.
void TestMedialibBrowserPanel::pageChoice()
{
    BrowserFixture::selectFolder(BrowserFixture::dustbinFolder());
    QVERIFY(!m_panel->dustbinEmptyTipView()->isHidden());
    QVERIFY(m_panel->resourceView()->isHidden());
    QVERIFY(m_panel->resourceAddTipView()->isHidden());

    BrowserFixture::selectFolder(m_emptyFolder);
    QVERIFY(!m_panel->resourceAddTipView()->isHidden());
    QVERIFY(m_panel->resourceView()->isHidden());
    QVERIFY(m_panel->dustbinEmptyTipView()->isHidden());

    BrowserFixture::selectFolder(IFolderPtr());
    QVERIFY(!m_panel->resourceAddTipView()->isHidden());

    // One resource in the dustbin: the grid shows it there.
    const QString plain = m_dir.filePath(QStringLiteral("media/plain.png"));
    QString error;
    // plain.png leaves the All folder while it sits in the dustbin. The restore below puts it back
    // for the tests that follow.
    QVERIFY(Explorer::instance()->moveResourcesToDustbin({plain}, error));
    BrowserFixture::selectFolder(BrowserFixture::dustbinFolder());
    QVERIFY(m_panel->dustbinEmptyTipView()->isHidden());
    QVERIFY(!m_panel->resourceView()->isHidden());
    QCOMPARE(BrowserFixture::gridNames(m_panel->resourceView()), QStringList{"plain.png"});
    // Restoring announces the change; the panel searches again by itself.
    QVERIFY(Explorer::instance()->restoreResourcesFromDustbin({plain}, error));
    // No folder is selected again here, so the dustbin tip returning can only come from the
    // panel's own search after the restore.
    QVERIFY(!m_panel->dustbinEmptyTipView()->isHidden());
    QCOMPARE(BrowserFixture::gridNames(m_panel->resourceView()), QStringList());
}

// clip matches only the two clip names in the All folder and nothing in the sorted folder. Seeing
// all four sorted files therefore proves the text was cleared rather than applied to the new
// folder.
void TestMedialibBrowserPanel::folderChangeClearsText()
{
    Setting::instance()->setSearchTypeList({0});
    typeText(QStringLiteral("clip"));
    QCOMPARE(sortedGrid().size(), 2);
    BrowserFixture::selectFolder(m_sortFolder);
    QCOMPARE(m_panel->searchLineEdit()->text(), QString());
    QCOMPARE(sortedGrid(), (QStringList{"aaa.png", "bbb.png", "mmm.png", "zzz.png"}));
}

// Counts start from the All folder selected in init. The file is added and removed only through
// the store, and the grid follows both changes.
void TestMedialibBrowserPanel::storeChangesSearchAgain()
{
    const int before = BrowserFixture::gridNames(m_panel->resourceView()).size();
    const QString path = m_dir.filePath(QStringLiteral("late/late.png"));
    QVERIFY(BrowserFixture::writePng(path, 16, 16, Qt::red));
    QCOMPARE(BrowserFixture::add({path}).size(), 1);
    QCOMPARE(BrowserFixture::gridNames(m_panel->resourceView()).size(), before + 1);
    QString error;
    QVERIFY(Explorer::instance()->removeResources({path}, error));
    QCOMPARE(BrowserFixture::gridNames(m_panel->resourceView()).size(), before);
}

void TestMedialibBrowserPanel::dropOnTheAddPageImports()
{
    BrowserFixture::selectFolder(m_emptyFolder);
    QVERIFY(!m_panel->resourceAddTipView()->isHidden());
    // The name holds a space and a #. QUrl::fromLocalFile keeps both as part of the path, and
    // resourceByPath confirms the stored path is the same text.
    const QString path = m_dir.filePath(QStringLiteral("dropped/new #1.png"));
    QVERIFY(BrowserFixture::writePng(path, 16, 16, Qt::blue));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QWidget *page = m_panel->resourceAddTipView();
    // The drag enter must be accepted before the drop is sent, as in a real drag from a file
    // manager.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &drop);
    // Stored, related to the shown folder, and the grid took the page's place.
    QVERIFY(Explorer::instance()->resourceByPath(path));
    QCOMPARE(BrowserFixture::gridNames(m_panel->resourceView()), QStringList{"new #1.png"});
    QVERIFY(m_panel->resourceAddTipView()->isHidden());
    QVERIFY(!m_panel->resourceView()->isHidden());
    QString error;
    // Removing the dropped file keeps the library as the other tests expect.
    QVERIFY(Explorer::instance()->removeResources({path}, error));
}

// lumaretInitResources registers the compiled resources so the ":/" catalogue path loads.
// QTranslator::translate returns an empty string when it has no entry, so each empty result means
// that text stays Chinese under the English catalogue.
void TestMedialibBrowserPanel::textsStayChineseInEnglish()
{
    lumaretInitResources();
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
    // The catalogue is the English one, and it leaves this page alone.
    QCOMPARE(english.translate("SystemSettingsWidget", "确定"), QStringLiteral("Ok"));
    for (const char *context : {"ResourceView", "ResourceViewPanel", "ResourceAddTipView",
                                "DustbinEmptyTipView"}) {
        for (const char *text : {"确定", "取消", "提示", "复制", "删除", "关键字", "回收站为空",
                                 "拖入视频、图片、音频文件到这里"})
            QCOMPARE(english.translate(context, text), QString());
    }
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserPanel)
#include "tst_medialib_browser_panel.moc"
