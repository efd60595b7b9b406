// The browser under the application style sheet: the search toggle changes
// its look when checked (the style is re-applied after the property changes),
// the drop page's picture has its fixed size, every picture named by the
// browser's style rules and code is in the resources, and a grab of the
// resource panel on a small library.

#include "browserfixture.h"

#include "app/shell/appmain.h"
#include "medialib/browser/resourceaddtipview.h"
#include "medialib/browser/resourcelistwidget.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/resourceviewpanel.h"
#include "medialib/browser/searchtypelabel.h"
#include "src/lumaretresources.h"
#include "tests/support/testmain.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Renders the widget off screen and converts the result to ARGB32. QImage equality also compares
// formats, so two grabs can only compare equal when both are in this one format.
QImage grabImage(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The colour of a toggle's panel in a grab of top: its top left corner, which
// no glyph or tick reaches.
QColor panelColour(const QImage &image, QWidget *top, const SearchTypeLabel *toggle)
{
    // Looks up the child frame named panelFrame. If the frame is missing, the returned QColor is
    // invalid, so a comparison against any real colour fails instead of crashing. mapTo turns the
    // frame-local point into coordinates of top, because the image is a grab of top; top may be
    // the toggle itself.
    const auto *panel = toggle->findChild<QFrame *>(QStringLiteral("panelFrame"));
    if (!panel)
        return QColor();
    return QColor(image.pixel(panel->mapTo(top, QPoint(1, 1))));
}

// Scans row by row and stops at the first pixel whose alpha is above zero. An empty image, or one
// that is fully transparent, returns false, so a picture that loads but draws nothing fails.
bool hasOpaquePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

// QtTest runs the slots in declaration order. m_dir holds the generated library for
// panelScreenshot, and it is removed when the object is destroyed.
class TestMedialibBrowserStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkedToggleLooksDifferent();
    void addTipPictureIsFixedSize();
    void referencedPicturesExist();
    void panelScreenshot();

private:
    QTemporaryDir m_dir;
};

// Resources are registered before the sheet is joined. The check for SearchTypeLabel makes sure
// the colour checks below test this sheet and not an empty one. The sheet is set application wide,
// so every widget built in later tests is styled by it.
void TestMedialibBrowserStyle::initTestCase()
{
    lumaretInitResources();
    BrowserFixture::setApplicationNames();
    const QString sheet = joinedStyleSheet();
    QVERIFY(sheet.contains(QLatin1String("SearchTypeLabel")));
    qApp->setStyleSheet(sheet);
    QVERIFY(m_dir.isValid());
}

void TestMedialibBrowserStyle::checkedToggleLooksDifferent()
{
    // Both toggles get the same text and only one is checked before being shown, so the checked
    // state is the only thing that differs between their grabs.
    SearchTypeLabel unchecked(QStringLiteral("关键字"));
    SearchTypeLabel checked(QStringLiteral("关键字"));
    checked.setChecked(true);
    for (SearchTypeLabel *toggle : {&unchecked, &checked}) {
        // Both are given the same 80×24 size so their grabs line up pixel for pixel; the size
        // comparison below depends on it.
        toggle->resize(80, 24);
        toggle->show();
        // Waiting for exposure lets the style sheet polish the toggle and its layout settle before
        // the first grab.
        QVERIFY(QTest::qWaitForWindowExposed(toggle));
    }
    const QImage off = grabImage(&unchecked);
    const QImage on = grabImage(&checked);
    QCOMPARE(off.size(), on.size());
    QVERIFY(off != on);

    auto *panel = checked.findChild<QFrame *>(QStringLiteral("panelFrame"));
    auto *tick = checked.findChild<QLabel *>(QStringLiteral("iconLabel"));
    QVERIFY(panel && tick);
    // The tick label keeps a fixed 16×16 size in the styled toggle.
    QCOMPARE(tick->size(), QSize(16, 16));
    // Samples the panel colour at one corner pixel: 0x004182 when checked and white when
    // unchecked.
    QCOMPARE(panelColour(on, &checked, &checked), QColor(0x00, 0x41, 0x82));
    QCOMPARE(panelColour(off, &unchecked, &unchecked), QColor(Qt::white));
    // The tick is drawn only when checked.
    const QRect tickRect(tick->mapTo(&checked, QPoint()), tick->size());
    QVERIFY(on.copy(tickRect) != off.copy(tickRect));

    // Checking a shown toggle re-applies the style: it then looks exactly like
    // one built checked, and unchecking brings the first look back.
    unchecked.setChecked(true);
    // Whole-image equality only holds if the shown toggle was restyled after its state changed.
    QCOMPARE(grabImage(&unchecked), on);
    unchecked.setChecked(false);
    QCOMPARE(grabImage(&unchecked), off);
}

void TestMedialibBrowserStyle::addTipPictureIsFixedSize()
{
    ResourceAddTipView page;
    // The page is much larger than the icon, yet the icon label must still come out at exactly
    // 192×192.
    page.resize(600, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *icon = page.findChild<QLabel *>(QStringLiteral("addResTipIconLabel"));
    QVERIFY(icon);
    QCOMPARE(icon->size(), QSize(192, 192));
    const QImage image = grabImage(&page).copy(QRect(icon->mapTo(&page, QPoint()), icon->size()));
    // The centre of the icon area must differ from the page pixel at (2,2), so the picture
    // actually drew something over the page background.
    QVERIFY(image.pixel(image.rect().center()) != grabImage(&page).pixel(2, 2));
}

void TestMedialibBrowserStyle::referencedPicturesExist()
{
    QFile sheetFile(QStringLiteral(":/src/qss/MRMSystem.qss"));
    QVERIFY(sheetFile.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(sheetFile.readAll());

    QSet<QString> pictures;
    // Captures the argument of each url(...), with optional quotes and surrounding spaces. For
    // example, url( ":/a.png" ) yields :/a.png, and url(:/a.png ) yields ":/a.png " before trim.
    const QRegularExpression url(QStringLiteral("url\\(\\s*\"?([^\")]+)\"?\\s*\\)"));
    for (auto it = url.globalMatch(sheet); it.hasNext();)
        pictures.insert(it.next().captured(1).trimmed());

    // Every resource path written in the media library's code.
    const QRegularExpression literal(QStringLiteral("\"(:/[^\"]+)\""));
    // LUMARET_SOURCE_DIR is pasted onto the literal at compile time. The walk visits .cpp and .h
    // files in every subdirectory.
    QDirIterator files(QStringLiteral(LUMARET_SOURCE_DIR "/medialib"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int sources = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        ++sources;
        for (auto it = literal.globalMatch(QString::fromUtf8(file.readAll())); it.hasNext();)
            pictures.insert(it.next().captured(1));
    }
    // Guards against a wrong source directory. Such a directory yields no files, and the check
    // would then pass with only the style sheet's pictures.
    QVERIFY(sources > 10);
    // These named pictures must all be among the collected references, so a pattern that stopped
    // matching fails here.
    for (const char *expected : {":/src/Icons/MeiZi/search.png", ":/src/Icons/MeiZi/serachTypeCheck.png",
                                 ":/src/Icons/MeiZi/addResourceTip.png", ":/src/Icons/MeiZi/Dustbin.png",
                                 ":/src/Icons/MeiZi/invalid.png"})
        QVERIFY2(pictures.contains(QLatin1String(expected)), expected);

    for (const QString &path : qAsConst(pictures)) {
        // Only .png paths are loaded; other resource literals, such as the .qss file, are skipped.
        if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            continue;
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QVERIFY2(hasOpaquePixel(image), qPrintable(path));
    }
}

void TestMedialibBrowserStyle::panelScreenshot()
{
    QString error;
    // Five solid 320×180 pictures, one with a non-ASCII name. Every file must be added, and all
    // five must then appear in the grid.
    QVERIFY2(BrowserFixture::createLibrary(m_dir.path(), error), qPrintable(error));
    const QString media = m_dir.filePath(QStringLiteral("media/"));
    const QList<QPair<QString, QColor>> files{{QStringLiteral("sunrise.png"), QColor(230, 140, 40)},
                                              {QStringLiteral("forest.png"), QColor(40, 140, 60)},
                                              {QStringLiteral("ocean.png"), QColor(30, 90, 180)},
                                              {QStringLiteral("stage-left.png"), QColor(150, 40, 160)},
                                              {QStringLiteral("片头.png"), QColor(200, 40, 50)}};
    QStringList paths;
    for (const auto &file : files) {
        QVERIFY(BrowserFixture::writePng(media + file.first, 320, 180, file.second));
        paths.append(media + file.first);
    }
    QCOMPARE(BrowserFixture::add(paths).size(), paths.size());
    BrowserFixture::selectFolder(BrowserFixture::allFolder());

    ResourceViewPanel panel;
    panel.resize(900, 480);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(BrowserFixture::gridNames(panel.resourceView()).size(), paths.size());
    // paths.mid(1, 2) selects forest.png and ocean.png.
    BrowserFixture::selectPaths(panel.resourceView(), paths.mid(1, 2));
    panel.searchTypeLabel(1)->setChecked(false);
    // Lets the restyle of the just-unchecked toggle land before the grab.
    QCoreApplication::processEvents();

    const QImage shot = grabImage(&panel);
    const QString out = QCoreApplication::applicationDirPath()
                        + QStringLiteral("/tst_medialib_browser_style_panel.png");
    // The grab is saved next to the test binary for inspection; a failed save fails the test.
    QVERIFY(shot.save(out));
    qInfo("panel grab: %s", qPrintable(out));

    // Toggle 0 is expected checked and toggle 1, just unchecked, white.
    QCOMPARE(panelColour(shot, &panel, panel.searchTypeLabel(0)), QColor(0x00, 0x41, 0x82));
    QCOMPARE(panelColour(shot, &panel, panel.searchTypeLabel(1)), QColor(Qt::white));
    // The selected tiles carry the selection fill.
    const QRect first = panel.resourceView()->listWidget()->visualItemRect(
        panel.resourceView()->listWidget()->selectedItems().value(0));
    QVERIFY(!first.isEmpty());
    // visualItemRect is in viewport coordinates, so the point 3 pixels above the tile's bottom,
    // centred horizontally, is mapped into the panel's grab.
    const QPoint fill = panel.resourceView()->listWidget()->viewport()->mapTo(
        &panel, QPoint(first.center().x(), first.bottom() - 3));
    QCOMPARE(QColor(shot.pixel(fill)), QColor(0, 128, 255));
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserStyle)
#include "tst_medialib_browser_style.moc"
