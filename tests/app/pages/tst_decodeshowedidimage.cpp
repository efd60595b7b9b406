// The EDID instruction pictures and the dialog that shows one stretched
// over its whole area.

#include "app/pages/decodeshowedidimage.h"
#include "src/lumaretresources.h"

#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QtTest>

class TestDecodeShowEDIDImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void picturesAreCompiledIn_data();
    void picturesAreCompiledIn();
    void dialogForm();
    void pictureFillsDialogWhateverItsSize();
    void closeButtonCloses();

private:
    static QPixmap twoColourPicture();
};

void TestDecodeShowEDIDImage::initTestCase()
{
    // Registers the compiled-in resources so the ":/src/Icons/..." paths resolve. initTestCase
    // runs before any data function, so this is done before the rows read those paths.
    lumaretInitResources();
}

void TestDecodeShowEDIDImage::picturesAreCompiledIn_data()
{
    QTest::addColumn<QString>("path");
    // Three steps, each with a .JPG and an _en.png picture, give six rows, each named by its path.
    for (int step = 1; step <= 3; ++step) {
        const QString zh = QStringLiteral(":/src/Icons/%1.JPG").arg(step);
        const QString en = QStringLiteral(":/src/Icons/%1_en.png").arg(step);
        QTest::newRow(qPrintable(zh)) << zh;
        QTest::newRow(qPrintable(en)) << en;
    }
}

void TestDecodeShowEDIDImage::picturesAreCompiledIn()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    const QImage picture(path);
    QVERIFY2(!picture.isNull(), qPrintable(path));
    QVERIFY(picture.width() >= 400 && picture.height() >= 200);
    // A picture, not a blank: the caption and the diagram leave many colours.
    QSet<QRgb> colours;
    // Samples every 7th pixel in both directions; more than 4 distinct colours tells a real
    // picture from a blank or flat fill.
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    QVERIFY(colours.size() > 4);
}

// x 0–49 is red and x 50–99 is blue, so after any horizontal stretch the quarter and three-quarter
// points fall in different colours.
QPixmap TestDecodeShowEDIDImage::twoColourPicture()
{
    QPixmap picture(100, 50);
    picture.fill(Qt::red);
    QPainter painter(&picture);
    painter.fillRect(50, 0, 50, 50, Qt::blue);
    return picture;
}

void TestDecodeShowEDIDImage::dialogForm()
{
    QWidget parent;
    DecodeShowEDIDImage dialog(&parent);
    QCOMPARE(dialog.objectName(), QStringLiteral("DecodeShowEDIDImage"));
    QCOMPARE(dialog.size(), QSize(1280, 720));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("管理EDID"));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The window type bits must be exactly Qt::Dialog, apart from the hint flags checked below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("pushButton"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("关闭"));
    QCOMPARE(dialog.parentWidget(), &parent);
}

void TestDecodeShowEDIDImage::pictureFillsDialogWhateverItsSize()
{
    DecodeShowEDIDImage dialog;
    // Without a picture a resize changes nothing.
    dialog.resize(300, 300);
    // An empty texture means the resize set no background picture.
    QVERIFY(dialog.palette().brush(dialog.backgroundRole()).texture().isNull());

    dialog.setImage(twoColourPicture());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The picture is 2:1, and these sizes are square, wider and taller than it, so scaling that
    // kept the picture's proportions would show up in at least one of them.
    const QList<QSize> sizes{QSize(400, 400), QSize(900, 200), QSize(300, 600)};
    for (const QSize &size : sizes) {
        dialog.resize(size);
        QTRY_COMPARE(dialog.size(), size);
        const QPixmap texture = dialog.palette().brush(QPalette::Active, dialog.backgroundRole()).texture();
        QCOMPARE(texture.size(), size);
        // Both the Active and the Inactive brushes carry the texture, each at exactly the dialog's
        // size.
        QCOMPARE(dialog.palette().brush(QPalette::Inactive, dialog.backgroundRole()).texture().size(), size);
        // Stretched, not kept in proportion: each half of the picture covers
        // half of the dialog's width, from top to bottom.
        const QImage image = texture.toImage();
        const int w = size.width(), h = size.height();
        // For 400×400 this samples rows 2, 200 and 397 at x 100, which must be red, and x 300,
        // which must be blue.
        for (int y : {2, h / 2, h - 3}) {
            QCOMPARE(QColor(image.pixel(w / 4, y)), QColor(Qt::red));
            QCOMPARE(QColor(image.pixel(3 * w / 4, y)), QColor(Qt::blue));
        }
        // And that is what the dialog shows.
        const QImage shown = dialog.grab().toImage();
        // Checks the rendered dialog at 5% and 95% of its width on row 5, testing only the red and
        // the blue channel respectively.
        QCOMPARE(QColor(shown.pixel(5 * shown.width() / 100, 5)).red(), 255);
        QCOMPARE(QColor(shown.pixel(95 * shown.width() / 100, 5)).blue(), 255);
    }
    QCOMPARE(dialog.image().size(), QSize(100, 50)); // the original is kept
}

void TestDecodeShowEDIDImage::closeButtonCloses()
{
    DecodeShowEDIDImage dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    // QTRY gives the close time to take effect through the event loop before the check fails.
    QTRY_VERIFY(!dialog.isVisible());
}

QTEST_MAIN(TestDecodeShowEDIDImage)
#include "tst_decodeshowedidimage.moc"
