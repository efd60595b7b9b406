// The advertisement carousel: dots from the configuration, stepping through
// the advertisement thread, the background picture and link, and cursors.

#include "account/ui/advertisementwidget.h"
#include "account/core/advertisingthread.h"
#include "account/ui/dotpushbuttonlistwidget.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>

using AdvertList = QList<QPair<QString, QString>>; // picture name, link
using PositionList = QList<AdvertList>;
// Registers the list of positions, each a list of picture-name and link pairs, with the meta-type
// system so data rows can carry it through addColumn and QFETCH.
Q_DECLARE_METATYPE(PositionList)

namespace {

// Every test shares the one advertising thread held by the DecodeOperator instance, so
// configuration and current indexes carry over between tests; init reloads the three-advert
// configuration before each one.
AdvertisingThread *adThread()
{
    return DecodeOperator::instance()->advertisingThread();
}

// Opaque 32-bit image of one colour; saved as a.png, b.png and c.png, these let a background pixel
// tell which advert is shown.
QImage solid(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Left half red, right half blue.
QImage halves(const QSize &size)
{
    // For width 20 the blue rectangle starts at x = 10 and spans 20 - 10 = 10 pixels; for an odd
    // width such as 21 it spans 11, so blue always reaches the last column.
    QImage image = solid(size, Qt::red);
    QPainter painter(&image);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    return image;
}

// The background once the picture (decoded off the GUI thread) is in.
QImage backgroundOf(const AdvertisementWidget &widget, QPalette::ColorGroup group = QPalette::Active)
{
    (void)QTest::qWaitFor([&widget]() { return !widget.isLoadingPicture(); }, 5000);
    // The wait's result is discarded, so after 5000 ms the test reads whatever brush is set then;
    // the texture of the Window brush in the given group is the scaled picture, and a null image
    // means none is set.
    return widget.palette().brush(group, QPalette::Window).texture().toImage();
}

// A real PNG of the given size, one bit per pixel.
QByteArray monoPng(const QSize &size)
{
    // One bit per pixel keeps the encoded file small even when its header claims a huge size;
    // pictureSizeIsCheckedBeforeDecoding checks that it stays under 4 MiB.
    QImage image(size, QImage::Format_Mono);
    image.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QRgb pixel(const QImage &image, int x, int y)
{
    // Drops the alpha byte so colours compare as 0xRRGGBB, e.g. opaque red 0xFFFF0000 becomes
    // 0xFF0000.
    return image.pixel(x, y) & 0xFFFFFF;
}

// Receives the links the carousel hands to the system.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Links in the order they arrived; init clears it before every test.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::openUrl reaches this slot by the name "openUrl" registered in
    // initTestCase, so a link is recorded here instead of being launched.
    void openUrl(const QUrl &url) { opened << url; }
};

// Schemes the widget is expected to refuse are caught too, so a link it wrongly hands on shows up
// in the count rather than leaving the test.
const QStringList kCaughtSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                    QStringLiteral("mailto"), QStringLiteral("javascript")};

} // namespace

// QtTest runs each private slot as a test, calling init before and cleanup after each, and runs
// every slot once per row of its matching _data slot.
class TestAdvertisementWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void formAndArrows();
    void dotsFromConfiguration_data();
    void dotsFromConfiguration();
    void dotRowLayoutAndExclusivity_data();
    void dotRowLayoutAndExclusivity();
    void dotClickShowsThatAdvert();
    void arrowsStepWithWrapAround_data();
    void arrowsStepWithWrapAround();
    void dotsFollowANewerConfiguration();
    void samePathKeepsPictureButNewLinkReplaces();
    void clickOpensLink_data();
    void clickOpensLink();
    void clicksOnButtonsOpenNothing();
    void resizeRescalesBackground_data();
    void resizeRescalesBackground();
    void unreadablePictureGivesEmptyBackground();
    void cursors_data();
    void cursors();
    void pictureSizeIsCheckedBeforeDecoding_data();
    void pictureSizeIsCheckedBeforeDecoding();

private:
    // Makes the thread's configuration: position 0.. with their adverts.
    void loadPositions(const PositionList &positions);
    // Joins with '/', giving the same string the thread announces for a file in the cache
    // directory, which dotClickShowsThatAdvert compares directly.
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Passes position-0 announcements on, as the progress panel does.
    void follow(AdvertisementWidget &widget);

    // Holds the pictures and the configuration XML, and is also the thread's cache directory, so
    // names in the configuration resolve to files here.
    QTemporaryDir m_dir;
    LinkCatcher m_links;
    // Connections made by follow; cleanup disconnects them after each test.
    QList<QMetaObject::Connection> m_connections;
};

void TestAdvertisementWidget::initTestCase()
{
    // Runs before any test reads the ':/' arrow pictures that formAndArrows checks.
    lumaretInitResources();
    QVERIFY(m_dir.isValid());
    // Red, green and blue files are the three adverts the configuration names, and the centre
    // pixel of the background tells them apart.
    QVERIFY(solid(QSize(20, 10), Qt::red).save(path(QStringLiteral("a.png"))));
    QVERIFY(solid(QSize(20, 10), Qt::green).save(path(QStringLiteral("b.png"))));
    QVERIFY(solid(QSize(20, 10), Qt::blue).save(path(QStringLiteral("c.png"))));
    QVERIFY(halves(QSize(20, 10)).save(path(QStringLiteral("halves.png"))));
    // With English off, only the type "cn" adverts written by loadPositions count; the extra "en"
    // advert in each position must not add a dot.
    adThread()->setEnglish(false);
    adThread()->setCacheDir(m_dir.path());
    // Installed for the whole run and removed in cleanupTestCase.
    for (const QString &scheme : kCaughtSchemes)
        QDesktopServices::setUrlHandler(scheme, &m_links, "openUrl");
}

void TestAdvertisementWidget::cleanupTestCase()
{
    for (const QString &scheme : kCaughtSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
    // The tests drive the thread only by direct calls, and it must not be left running at the end.
    QVERIFY(!adThread()->isRunning());
}

void TestAdvertisementWidget::init()
{
    // Every test starts from one position with adverts a, b and c, so a widget built without its
    // own loadPositions gets three dots.
    m_links.opened.clear();
    loadPositions({{{QStringLiteral("a.png"), QStringLiteral("https://ads.example/a")},
                    {QStringLiteral("b.png"), QStringLiteral("https://ads.example/b")},
                    {QStringLiteral("c.png"), QStringLiteral("https://ads.example/c")}}});
}

void TestAdvertisementWidget::cleanup()
{
    // Disconnects the follow connections so no later announcement reaches a widget from a finished
    // test.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}

void TestAdvertisementWidget::loadPositions(const PositionList &positions)
{
    // Each position becomes an AdvertisingPos element holding File elements; intervalSec is
    // written as 5 for every configuration.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><version value=\"1\"/>"
                     "<AdvertisingPosList intervalSec=\"5\">";
    for (const AdvertList &adverts : positions) {
        xml += "<AdvertisingPos>";
        for (const auto &advert : adverts) {
            // The link is HTML-escaped so '&' or quotes survive inside the attribute; names are
            // not escaped, so test picture names must avoid such characters.
            xml += "<File type=\"cn\" name=\"" + advert.first.toUtf8() + "\" url=\""
                   + advert.second.toHtmlEscaped().toUtf8() + "\"/>";
        }
        // An advert of the other language never gets a dot.
        xml += "<File type=\"en\" name=\"en.png\" url=\"https://ads.example/en\"/>";
        xml += "</AdvertisingPos>";
    }
    xml += "</AdvertisingPosList></Root>";
    // The configuration is written under this fixed name in the cache directory, where
    // loadConfiguration reads it.
    QFile file(path(QStringLiteral("advertisingConfigure.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml);
    file.close();
    // A failing check in this helper returns only from the helper; the calling test goes on but is
    // already marked failed, and the comparison after this call confirms every position was
    // parsed, e.g. an empty list gives zero.
    adThread()->loadConfiguration();
    QCOMPARE(adThread()->advertisingConfig().positions.size(), positions.size());
}

void TestAdvertisementWidget::follow(AdvertisementWidget &widget)
{
    // The widget is shown an advert only when something calls setAdvertisement; this lambda does
    // that for position 0 and ignores other positions, and because the widget is the context
    // object, Qt also drops the connection when the widget is destroyed.
    m_connections << connect(adThread(), &AdvertisingThread::haveUpdataSignal, &widget,
                             [&widget](QString strFilePath, QString strUrl, int nNum) {
                                 if (nNum == 0)
                                     widget.setAdvertisement(strFilePath, strUrl);
                             });
}

void TestAdvertisementWidget::formAndArrows()
{
    AdvertisementWidget widget;
    QCOMPARE(widget.objectName(), QStringLiteral("AdvertisementWidget"));
    QVERIFY(widget.autoFillBackground());
    QCOMPARE(widget.position(), 0);
    QVERIFY(widget.filePath().isEmpty());
    QVERIFY(widget.url().isEmpty());
    auto *grid = qobject_cast<QGridLayout *>(widget.layout());
    QVERIFY(grid);
    // The grid keeps spacing 6 and margins of 11 on every side.
    QCOMPARE(grid->spacing(), 6);
    QCOMPARE(grid->contentsMargins(), QMargins(11, 11, 11, 11));
    QVERIFY(widget.findChild<DotPushButtonListWidget *>(QStringLiteral("widget_list")));

    const struct {
        const char *name;
        const char *picture;
    } arrows[] = {{"pushButton_arrowLeft", "arrowLeft"}, {"pushButton_arrowRight", "arrowRight"}};
    for (const auto &arrow : arrows) {
        auto *button = widget.findChild<QPushButton *>(QLatin1String(arrow.name));
        QVERIFY2(button, arrow.name);
        QVERIFY(button->text().isEmpty());
        QCOMPARE(button->minimumSize(), QSize(40, 40));
        QCOMPARE(button->maximumSize(), QSize(40, 40));
        const QString normal = QStringLiteral(":/src/Icons/decodeProgressDialogIcons/%1.png").arg(arrow.picture);
        const QString pressed = QStringLiteral(":/src/Icons/decodeProgressDialogIcons/%1_ax.png").arg(arrow.picture);
        QCOMPARE(button->styleSheet(),
                 QStringLiteral("QPushButton{background-color:transparent; border-image:url(%1);}"
                                "QPushButton:pressed{background-color:transparent; border-image:url(%2);}")
                     .arg(normal, pressed));
        // The pictures the sheet names are in the resources, and the pressed
        // one is darker.
        const QImage up(normal);
        const QImage down(pressed);
        QCOMPARE(up.size(), QSize(40, 40));
        QCOMPARE(down.size(), QSize(40, 40));
        // At pixel (6, 20) of the 40 x 40 pictures, the pressed one must be darker in grey or more
        // opaque than the normal one.
        QVERIFY(qGray(down.pixel(6, 20)) < qGray(up.pixel(6, 20)) || qAlpha(down.pixel(6, 20)) > qAlpha(up.pixel(6, 20)));
    }
}

void TestAdvertisementWidget::dotsFromConfiguration_data()
{
    QTest::addColumn<PositionList>("positions");
    QTest::addColumn<int>("dots");
    const AdvertList two = {{QStringLiteral("a.png"), QStringLiteral("https://ads.example/a")},
                            {QStringLiteral("b.png"), QStringLiteral("https://ads.example/b")}};
    // The third advert has an empty link, which still counts as a dot.
    const AdvertList three = two + AdvertList{{QStringLiteral("c.png"), QString()}};
    QTest::newRow("no position") << PositionList() << 0;
    // A position holding only the "en" advert written by loadPositions, so no dot.
    QTest::newRow("position without adverts of this language") << PositionList{AdvertList()} << 0;
    QTest::newRow("one advert") << PositionList{AdvertList{two.first()}} << 1;
    QTest::newRow("three adverts") << PositionList{three} << 3;
    // Two positions with two and three adverts: the count follows position 0, giving 2.
    QTest::newRow("position 0 counts, not position 1") << PositionList{two, three} << 2;
}

void TestAdvertisementWidget::dotsFromConfiguration()
{
    QFETCH(PositionList, positions);
    QFETCH(int, dots);
    loadPositions(positions);
    AdvertisementWidget widget;
    // Connected after construction, so the dots counted below come from the configuration at
    // construction, not from an announcement.
    follow(widget);
    auto *list = widget.findChild<DotPushButtonListWidget *>(QStringLiteral("widget_list"));
    QCOMPARE(list->dotCount(), dots);
    // The dots are radio buttons with no text, one per advert.
    QCOMPARE(list->findChildren<QRadioButton *>().size(), dots);
    for (QRadioButton *dot : list->findChildren<QRadioButton *>())
        QVERIFY(dot->text().isEmpty());

    // Without adverts on position 0 the arrows step nothing.
    QSignalSpy announced(adThread(), &AdvertisingThread::haveUpdataSignal);
    widget.findChild<QPushButton *>(QStringLiteral("pushButton_arrowRight"))->click();
    widget.findChild<QPushButton *>(QStringLiteral("pushButton_arrowLeft"))->click();
    // With adverts, each arrow click announces once, giving 2 for right then left; with none,
    // neither click announces and no picture is set.
    QCOMPARE(announced.count(), dots == 0 ? 0 : 2);
    if (dots == 0)
        QVERIFY(widget.filePath().isEmpty());
}

void TestAdvertisementWidget::dotRowLayoutAndExclusivity_data()
{
    QTest::addColumn<int>("count");
    // Each row lists indexes to set and the dot expected checked after each, -1 meaning none.
    QTest::addColumn<QList<int>>("indexes");   // passed to setCurrentIndex in turn
    QTest::addColumn<QList<int>>("expected");  // checked dot after each call
    QTest::newRow("first then last") << 4 << QList<int>{0, 3} << QList<int>{0, 3};
    QTest::newRow("back and forth") << 3 << QList<int>{2, 0, 1, 1} << QList<int>{2, 0, 1, 1};
    // Indexes 3, -1 and 99 fall outside 0..2 and leave dot 1 checked.
    QTest::newRow("out of range keeps the dot") << 3 << QList<int>{1, 3, -1, 99} << QList<int>{1, 1, 1, 1};
    // Out-of-range indexes before any valid one leave no dot checked.
    QTest::newRow("out of range before any") << 2 << QList<int>{2, -1} << QList<int>{-1, -1};
    QTest::newRow("no dots") << 0 << QList<int>{0} << QList<int>{-1};
}

void TestAdvertisementWidget::dotRowLayoutAndExclusivity()
{
    QFETCH(int, count);
    QFETCH(QList<int>, indexes);
    QFETCH(QList<int>, expected);
    DotPushButtonListWidget row;
    QCOMPARE(row.dotCount(), 0);
    // The row has no layout until setDotCount builds it.
    QVERIFY(!row.layout());
    row.setDotCount(count);
    auto *grid = qobject_cast<QGridLayout *>(row.layout());
    QVERIFY(grid);
    QCOMPARE(grid->objectName(), QStringLiteral("gridLayout"));
    QCOMPARE(grid->spacing(), 0);
    QCOMPARE(grid->contentsMargins(), QMargins(11, 11, 11, 11));
    auto *line = qobject_cast<QHBoxLayout *>(grid->itemAtPosition(0, 0)->layout());
    QVERIFY(line);
    QCOMPARE(line->objectName(), QStringLiteral("horizontalLayout"));
    QCOMPARE(line->spacing(), 17);
    // Spacer, the dots in order, spacer.
    QCOMPARE(line->count(), count + 2);
    QVERIFY(line->itemAt(0)->spacerItem());
    QVERIFY(line->itemAt(count + 1)->spacerItem());
    for (int i = 0; i < count; ++i) {
        // Dot i sits at item i + 1 because the leading spacer takes item 0.
        QCOMPARE(line->itemAt(i + 1)->widget(), row.dot(i));
        QCOMPARE(row.dot(i)->parentWidget(), &row);
    }

    QSignalSpy clicked(&row, &DotPushButtonListWidget::clickedIndex);
    for (int i = 0; i < indexes.size(); ++i) {
        row.setCurrentIndex(indexes.at(i));
        QCOMPARE(row.currentIndex(), expected.at(i));
        int checked = 0;
        for (int d = 0; d < count; ++d)
            checked += row.dot(d)->isChecked() ? 1 : 0;
        // At most one dot is checked at a time, and none when the current index is -1.
        QCOMPARE(checked, expected.at(i) < 0 ? 0 : 1);
    }
    // Setting the dot from code is no user click.
    QCOMPARE(clicked.count(), 0);
}

void TestAdvertisementWidget::dotClickShowsThatAdvert()
{
    AdvertisementWidget widget;
    follow(widget);
    // Shown at 400 x 300 so the mouse click lands on a visible dot and the centre pixel (200, 150)
    // lies inside the background.
    widget.resize(400, 300);
    widget.show();
    auto *list = widget.findChild<DotPushButtonListWidget *>(QStringLiteral("widget_list"));
    QCOMPARE(list->dotCount(), 3);
    QSignalSpy announced(adThread(), &AdvertisingThread::haveUpdataSignal);
    QSignalSpy clicked(list, &DotPushButtonListWidget::clickedIndex);

    const struct {
        int dot;
        const char *name;
        QRgb color;
    } steps[] = {{2, "c.png", 0x0000FF}, {0, "a.png", 0xFF0000}, {1, "b.png", 0x00FF00}};
    for (const auto &step : steps) {
        QRadioButton *dot = list->dot(step.dot);
        QTest::mouseClick(dot, Qt::LeftButton, {}, dot->rect().center());
        QCOMPARE(clicked.count(), 1);
        // clickedIndex carries the dot's index as its first argument.
        QCOMPARE(clicked.takeFirst().at(0).toInt(), step.dot);
        QCOMPARE(announced.count(), 1);
        const QList<QVariant> args = announced.takeFirst();
        QCOMPARE(args.at(0).toString(), path(QLatin1String(step.name)));
        // The third argument is the position, 0 for this carousel.
        QCOMPARE(args.at(2).toInt(), 0);
        // Shown at once: the announcement came back on this thread.
        QCOMPARE(widget.filePath(), path(QLatin1String(step.name)));
        QCOMPARE(widget.url(), QStringLiteral("https://ads.example/") + QLatin1String(step.name).left(1));
        // The click also moves the thread's current advert for position 0, so the arrows step on
        // from here.
        QCOMPARE(adThread()->advertisingConfig().positions.at(0).current, step.dot);
        QCOMPARE(list->currentIndex(), step.dot);
        QCOMPARE(pixel(backgroundOf(widget), 200, 150), step.color);
    }
}

void TestAdvertisementWidget::arrowsStepWithWrapAround_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<int>("shown");
    const QString left = QStringLiteral("pushButton_arrowLeft");
    const QString right = QStringLiteral("pushButton_arrowRight");
    // With three adverts, stepping left from 0 wraps to 2.
    QTest::newRow("left on the first shows the last") << 0 << left << 2;
    // Stepping right from 2 wraps to 0.
    QTest::newRow("right on the last shows the first") << 2 << right << 0;
    QTest::newRow("left from the middle") << 1 << left << 0;
    QTest::newRow("right from the middle") << 1 << right << 2;
    QTest::newRow("right from the first") << 0 << right << 1;
}

void TestAdvertisementWidget::arrowsStepWithWrapAround()
{
    QFETCH(int, start);
    QFETCH(QString, arrow);
    QFETCH(int, shown);
    const QStringList names = {QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")};
    AdvertisementWidget widget;
    follow(widget);
    widget.resize(400, 300);
    widget.show();
    auto *list = widget.findChild<DotPushButtonListWidget *>(QStringLiteral("widget_list"));
    // Announces synchronously through follow, so the widget shows the start advert before the
    // checks that follow.
    adThread()->showAdvertisement(0, start);
    QCOMPARE(widget.filePath(), path(names.at(start)));
    QCOMPARE(list->currentIndex(), start);

    auto *button = widget.findChild<QPushButton *>(arrow);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(widget.filePath(), path(names.at(shown)));
    QCOMPARE(widget.url(), QStringLiteral("https://ads.example/") + names.at(shown).left(1));
    QCOMPARE(list->currentIndex(), shown);
    QCOMPARE(adThread()->advertisingConfig().positions.at(0).current, shown);
}

void TestAdvertisementWidget::dotsFollowANewerConfiguration()
{
    // The thread may take a newer configuration from the server after the
    // carousel was built: the dots follow it on the next announcement.
    loadPositions({{{QStringLiteral("a.png"), QStringLiteral("https://ads.example/a")}}});
    AdvertisementWidget widget;
    follow(widget);
    auto *list = widget.findChild<DotPushButtonListWidget *>(QStringLiteral("widget_list"));
    QCOMPARE(list->dotCount(), 1);

    loadPositions({{{QStringLiteral("a.png"), QStringLiteral("https://ads.example/a")},
                    {QStringLiteral("b.png"), QStringLiteral("https://ads.example/b")},
                    {QStringLiteral("c.png"), QStringLiteral("https://ads.example/c")}}});
    // This announcement is what rebuilds the dots, from 1 to 3, and checks dot 2.
    adThread()->showAdvertisement(0, 2);
    QCOMPARE(list->dotCount(), 3);
    QCOMPARE(list->currentIndex(), 2);

    // The new dots ask for their advertisement.
    QSignalSpy announced(adThread(), &AdvertisingThread::haveUpdataSignal);
    // A dot created by the rebuild still reaches the thread and announces once.
    list->dot(1)->click();
    QCOMPARE(announced.count(), 1);
    QCOMPARE(widget.filePath(), path(QStringLiteral("b.png")));
    QCOMPARE(list->currentIndex(), 1);
}

void TestAdvertisementWidget::samePathKeepsPictureButNewLinkReplaces()
{
    const QString picture = path(QStringLiteral("changing.png"));
    QVERIFY(solid(QSize(8, 8), Qt::red).save(picture));
    AdvertisementWidget widget;
    widget.resize(100, 80);
    widget.show();
    widget.setAdvertisement(picture, QStringLiteral("https://ads.example/one"));
    // The centre of the 100 x 80 background is red, from the first read of the file.
    QCOMPARE(pixel(backgroundOf(widget), 50, 40), 0xFF0000u);

    // The file changes on disk, the path stays: the picture is not read again.
    QVERIFY(solid(QSize(8, 8), Qt::green).save(picture));
    widget.setAdvertisement(picture, QStringLiteral("https://ads.example/two"));
    // Same path, so the green file now on disk is not read and red stays, while the link changes.
    QCOMPARE(pixel(backgroundOf(widget), 50, 40), 0xFF0000u);
    QCOMPARE(widget.filePath(), picture);
    QCOMPARE(widget.url(), QStringLiteral("https://ads.example/two"));

    // Another path, then the first one again: both are read.
    widget.setAdvertisement(path(QStringLiteral("c.png")), QStringLiteral("https://ads.example/two"));
    QCOMPARE(pixel(backgroundOf(widget), 50, 40), 0x0000FFu);
    QCOMPARE(widget.url(), QStringLiteral("https://ads.example/two"));
    widget.setAdvertisement(picture, QString());
    // The previous path was c.png, so this path counts as new and the green file is read.
    QCOMPARE(pixel(backgroundOf(widget), 50, 40), 0x00FF00u);
    QVERIFY(widget.url().isEmpty());
}

void TestAdvertisementWidget::clickOpensLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    // Only the http and https rows open; empty, file, javascript, mailto and scheme-less links
    // open nothing.
    QTest::newRow("empty link") << QString() << false;
    QTest::newRow("https page") << QStringLiteral("https://ads.example/kv1?lang=cn") << true;
    QTest::newRow("http page") << QStringLiteral("http://ads.example/rx2") << true;
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("mail") << QStringLiteral("mailto:someone@ads.example") << false;
    QTest::newRow("no scheme") << QStringLiteral("ads.example/page") << false;
}

void TestAdvertisementWidget::clickOpensLink()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    AdvertisementWidget widget;
    widget.resize(400, 300);
    widget.show();
    widget.setAdvertisement(path(QStringLiteral("a.png")), link);
    // A point near the top centre counts as the picture itself, as clicksOnButtonsOpenNothing also
    // relies on.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(200, 30));
    if (opens) {
        QCOMPARE(m_links.opened.size(), 1);
        // The handler receives the link parsed as a QUrl, unchanged.
        QCOMPARE(m_links.opened.first(), QUrl(link));
    } else {
        QCOMPARE(m_links.opened.size(), 0);
    }
}

void TestAdvertisementWidget::clicksOnButtonsOpenNothing()
{
    AdvertisementWidget widget;
    follow(widget);
    widget.resize(400, 300);
    widget.show();
    adThread()->showAdvertisement(0, 0);
    QCOMPARE(widget.url(), QStringLiteral("https://ads.example/a"));
    auto *list = widget.findChild<DotPushButtonListWidget *>(QStringLiteral("widget_list"));
    QList<QWidget *> buttons = {widget.findChild<QPushButton *>(QStringLiteral("pushButton_arrowLeft")),
                                widget.findChild<QPushButton *>(QStringLiteral("pushButton_arrowRight")),
                                list->dot(1)};
    for (QWidget *button : buttons)
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(m_links.opened.size(), 0);
    // The picture itself still opens the link.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(200, 30));
    // One click on the picture after the button clicks opens exactly one link.
    QCOMPARE(m_links.opened.size(), 1);
}

void TestAdvertisementWidget::resizeRescalesBackground_data()
{
    QTest::addColumn<QSize>("size");
    // Each row stretches the 20 x 10 halves picture to a different shape, including one smaller
    // than the picture.
    QTest::newRow("wider than the picture") << QSize(500, 120);
    QTest::newRow("taller than the picture") << QSize(160, 400);
    QTest::newRow("smaller than the picture") << QSize(10, 6);
}

void TestAdvertisementWidget::resizeRescalesBackground()
{
    QFETCH(QSize, size);
    // Inside a window, as in the progress panel: a child is not held to its
    // layout's minimum size.
    QWidget window;
    window.resize(600, 500);
    AdvertisementWidget widget(&window);
    widget.resize(300, 200);
    window.show();
    widget.setAdvertisement(path(QStringLiteral("halves.png")), QString());
    // The first background is already scaled to the widget's 300 x 200, not left at 20 x 10.
    QCOMPARE(backgroundOf(widget).size(), QSize(300, 200));

    widget.resize(size);
    // Waits until the widget actually reports the new size.
    QTRY_COMPARE(widget.size(), size);
    // The scaled picture must be set in every colour group, not only the active one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QImage background = backgroundOf(widget, group);
        QCOMPARE(background.size(), size);
        // Stretched, not fitted: the picture reaches every edge, left half
        // red and right half blue.
        const int w = size.width();
        const int h = size.height();
        QCOMPARE(pixel(background, 0, 0), 0xFF0000u);
        QCOMPARE(pixel(background, 0, h - 1), 0xFF0000u);
        QCOMPARE(pixel(background, w - 1, 0), 0x0000FFu);
        QCOMPARE(pixel(background, w - 1, h - 1), 0x0000FFu);
        // For 10 x 6: (2, 3) is red and (10 - 1 - 2, 3) = (7, 3) is blue, one pixel in from each
        // half's inner edge.
        QCOMPARE(pixel(background, w / 4, h / 2), 0xFF0000u);
        QCOMPARE(pixel(background, w - 1 - w / 4, h / 2), 0x0000FFu);
    }
}

void TestAdvertisementWidget::unreadablePictureGivesEmptyBackground()
{
    AdvertisementWidget widget;
    widget.resize(200, 100);
    widget.show();
    widget.setAdvertisement(path(QStringLiteral("a.png")), QStringLiteral("https://ads.example/a"));
    // Starts from a picture that was read, so the null check below shows it was cleared.
    QVERIFY(!backgroundOf(widget).isNull());

    QFile broken(path(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Text that no image reader accepts.
    broken.write("<html>not a picture</html>");
    broken.close();
    widget.setAdvertisement(broken.fileName(), QStringLiteral("https://ads.example/broken"));
    // An unreadable file clears the background instead of keeping the previous picture.
    QVERIFY(backgroundOf(widget).isNull());
    widget.resize(220, 120);
    QTRY_COMPARE(widget.size(), QSize(220, 120));
    // Resizing does not bring back a picture.
    QVERIFY(backgroundOf(widget).isNull());
    // The link still opens.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(110, 10));
    // The link set with the broken picture opens, and only once.
    QCOMPARE(m_links.opened, QList<QUrl>{QUrl(QStringLiteral("https://ads.example/broken"))});
}

void TestAdvertisementWidget::cursors_data()
{
    // Name of the widget that receives the event; "AdvertisementWidget" means the carousel itself.
    QTest::addColumn<QString>("target");      // receives the event
    QTest::addColumn<int>("eventType");
    QTest::addColumn<QString>("shaped");      // whose cursor changes
    QTest::addColumn<int>("shape");
    const QString self = QStringLiteral("AdvertisementWidget");
    const QString dots = QStringLiteral("widget_list");
    const QString left = QStringLiteral("pushButton_arrowLeft");
    const QString right = QStringLiteral("pushButton_arrowRight");
    // The picture shows a pointing hand; entering an arrow turns the carousel's own cursor back to
    // an arrow, and leaving restores the hand, while the dot row changes its own cursor.
    QTest::newRow("enter picture") << self << int(QEvent::Enter) << self << int(Qt::PointingHandCursor);
    QTest::newRow("leave picture") << self << int(QEvent::Leave) << self << int(Qt::ArrowCursor);
    QTest::newRow("enter left arrow") << left << int(QEvent::Enter) << self << int(Qt::ArrowCursor);
    QTest::newRow("leave left arrow") << left << int(QEvent::Leave) << self << int(Qt::PointingHandCursor);
    QTest::newRow("enter right arrow") << right << int(QEvent::Enter) << self << int(Qt::ArrowCursor);
    QTest::newRow("leave right arrow") << right << int(QEvent::Leave) << self << int(Qt::PointingHandCursor);
    QTest::newRow("enter dots") << dots << int(QEvent::Enter) << dots << int(Qt::ArrowCursor);
    QTest::newRow("leave dots") << dots << int(QEvent::Leave) << dots << int(Qt::PointingHandCursor);
}

void TestAdvertisementWidget::cursors()
{
    QFETCH(QString, target);
    QFETCH(int, eventType);
    QFETCH(QString, shaped);
    QFETCH(int, shape);
    AdvertisementWidget widget;
    const auto find = [&widget](const QString &name) -> QWidget * {
        // The carousel's own object name maps to itself, other names to its children.
        return name == widget.objectName() ? &widget : widget.findChild<QWidget *>(name);
    };
    QWidget *receiver = find(target);
    QWidget *changed = find(shaped);
    QVERIFY(receiver && changed);
    // Start from the opposite shape, so the event has to change it.
    const Qt::CursorShape other = shape == Qt::ArrowCursor ? Qt::PointingHandCursor : Qt::ArrowCursor;
    changed->setCursor(other);
    // Sent directly and synchronously, with no mouse movement needed.
    QEvent event{QEvent::Type(eventType)};
    QCoreApplication::sendEvent(receiver, &event);
    QCOMPARE(int(changed->cursor().shape()), shape);
}

void TestAdvertisementWidget::pictureSizeIsCheckedBeforeDecoding_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("shown");
    // Sides up to 4096 pixels pass; one pixel more on either side fails.
    QTest::newRow("ordinary") << QSize(300, 120) << true;
    QTest::newRow("largest allowed") << QSize(4096, 4096) << true;
    QTest::newRow("one pixel too wide") << QSize(4097, 8) << false;
    QTest::newRow("one pixel too tall") << QSize(8, 4097) << false;
    // A file of a few kilobytes announcing 16000 x 16000 pixels.
    QTest::newRow("16000 square") << QSize(16000, 16000) << false;
}

void TestAdvertisementWidget::pictureSizeIsCheckedBeforeDecoding()
{
    QFETCH(QSize, size);
    QFETCH(bool, shown);
    // One file per size, named after it, so rows do not overwrite each other.
    QFile file(path(QStringLiteral("size-%1x%2.png").arg(size.width()).arg(size.height())));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(monoPng(size));
    file.close();
    // The file stays small, so the refusal must come from the size in the header, not from the
    // file's length.
    QVERIFY(file.size() < 4 * 1024 * 1024);

    // Static, so the check can run without a widget; a refused size gives a null image.
    const QImage decoded = AdvertisementWidget::decodePicture(file.fileName());
    QCOMPARE(decoded.isNull(), !shown);
    if (shown)
        QCOMPARE(decoded.size(), size);

    AdvertisementWidget widget;
    widget.resize(200, 100);
    widget.show();
    widget.setAdvertisement(file.fileName(), QStringLiteral("https://ads.example/a"));
    // The GUI thread does not decode: setAdvertisement returns first.
    QVERIFY(widget.isLoadingPicture());
    const QImage background = backgroundOf(widget);
    QVERIFY(!widget.isLoadingPicture());
    // The widget keeps the decoded picture, null when refused.
    QCOMPARE(widget.picture().isNull(), !shown);
    QCOMPARE(background.isNull(), !shown);
    if (shown) {
        QCOMPARE(widget.picture().size(), size);
        // The background is the picture scaled to the widget's 200 x 100.
        QCOMPARE(background.size(), widget.size());
    }
}

// Builds main, which creates the application and runs every test slot; the moc include below is
// needed because the Q_OBJECT classes are declared in this file.
QTEST_MAIN(TestAdvertisementWidget)
#include "tst_advertisementwidget.moc"
