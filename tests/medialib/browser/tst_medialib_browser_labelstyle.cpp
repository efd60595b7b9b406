// The property pages and label widgets under the application style sheet:
// the dark chip area with its white hint, the white chip with its 16-pixel
// delete button, and the selector row that turns dark blue with a tick when
// checked (the style is re-applied after the property changes).

#include "browserfixture.h"

#include "app/shell/appmain.h"
#include "medialib/browser/labelcheckwidget.h"
#include "medialib/browser/labelwidget.h"
#include "medialib/browser/resourcepropertywidget.h"
#include "medialib/store/explorer.h"
#include "src/lumaretresources.h"
#include "tests/support/testmain.h"

#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Renders the widget off screen and converts the grab to RGB32, so every grab has one pixel layout
// and two grabs can be compared whole with ==.
QImage grabImage(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Reads the colour at offset, given in part's coordinates, from an image grabbed from top: mapTo
// turns the offset into top's coordinates, which index the image. part must be top or one of its
// descendants.
QColor colourAt(const QImage &image, QWidget *top, QWidget *part, const QPoint &offset)
{
    return QColor(image.pixel(part->mapTo(top, offset)));
}

// Whether any pixel inside rect is near colour.
bool containsColour(const QImage &image, const QRect &rect, const QColor &colour)
{
    // Scans rect inclusively, since bottom() and right() are its last row and column; rect must
    // lie inside image. A pixel matches when each channel is less than 24 away, so grey 0x9a (154)
    // accepts channel values from 131 to 177.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (qAbs(c.red() - colour.red()) < 24 && qAbs(c.green() - colour.green()) < 24
                && qAbs(c.blue() - colour.blue()) < 24)
                return true;
        }
    }
    // An empty rect has no pixels to scan and so gives false.
    return false;
}

} // namespace

class TestMedialibBrowserLabelStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chipAreaIsDarkWithAWhiteHint();
    void chipIsWhiteWithASmallButton();
    void checkedRowLooksDifferent();

private:
    // Holds the library created in initTestCase for the whole run.
    QTemporaryDir m_dir;
    // The one label that the chip and row tests display; it is set in initTestCase, which runs
    // first.
    ILabelPtr m_label;
};

void TestMedialibBrowserLabelStyle::initTestCase()
{
    lumaretInitResources();
    BrowserFixture::setApplicationNames();
    // The sheet is checked for LabelCheckWidget rules before it is applied, so the row test below
    // has the rules it measures.
    const QString sheet = joinedStyleSheet();
    QVERIFY(sheet.contains(QLatin1String("LabelCheckWidget")));
    qApp->setStyleSheet(sheet);
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(BrowserFixture::createLibrary(m_dir.path(), error), qPrintable(error));
    // The label is added and then fetched back by a search; only the first match is kept, and the
    // check after it stops the run if there is none.
    Explorer::instance()->addLabel(QStringLiteral("舞台"), error);
    m_label = Explorer::instance()->searchLabels({3}, QVariant(QString())).value(0);
    QVERIFY(m_label);
}

void TestMedialibBrowserLabelStyle::chipAreaIsDarkWithAWhiteHint()
{
    ResourcePropertyWidget page;
    // A fixed size gives the chip area a known layout to sample.
    page.resize(260, 500);
    page.show();
    // Waits for exposure so the grab shows the page as laid out on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QFrame *area = page.labelContainerFrame();
    QLabel *hint = page.addLabelTip();
    QVERIFY(hint);
    const QImage shot = grabImage(&page);
    // Sampled three pixels in from the area's bottom-right corner, so the reading stays inside the
    // area's fill and off its edge.
    QCOMPARE(colourAt(shot, &page, area, QPoint(area->width() - 3, area->height() - 3)),
             QColor(0x33, 0x33, 0x33));
    // The hint's text is white on the dark area.
    const QRect hintRect(hint->mapTo(&page, QPoint()), hint->size());
    QVERIFY(containsColour(shot, hintRect, Qt::white));
}

void TestMedialibBrowserLabelStyle::chipIsWhiteWithASmallButton()
{
    LabelWidget chip;
    chip.setLabel(m_label);
    chip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chip));
    // The delete button must fit within 16 by 16 pixels.
    QVERIFY(chip.delButton()->width() <= 16 && chip.delButton()->height() <= 16);
    auto *background = chip.findChild<QFrame *>(QStringLiteral("mBackgroundFrame"));
    QVERIFY(background);
    const QImage shot = grabImage(&chip);
    // Pixel (1, 1) sits just inside the frame's edge, where the fill shows.
    QCOMPARE(colourAt(shot, &chip, background, QPoint(1, 1)), QColor(Qt::white));
    // The button's picture is drawn: not all white.
    const QRect button(chip.delButton()->mapTo(&chip, QPoint()), chip.delButton()->size());
    // Looks for grey near 0x9a inside the button, which a plain white button would not have.
    QVERIFY(containsColour(shot, button, QColor(0x9a, 0x9a, 0x9a)));
}

void TestMedialibBrowserLabelStyle::checkedRowLooksDifferent()
{
    LabelCheckWidget unchecked;
    LabelCheckWidget checked;
    // Both rows get the same label and size, so their grabs differ only through the checked state.
    for (LabelCheckWidget *row : {&unchecked, &checked}) {
        row->setLabel(m_label);
        row->resize(120, 28);
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row));
    }
    // The state is changed after showing, on a widget already drawn once.
    checked.setChecked(true);
    const QImage off = grabImage(&unchecked);
    const QImage on = grabImage(&checked);
    auto *panel = checked.findChild<QFrame *>(QStringLiteral("panelFrame"));
    auto *icon = checked.findChild<QLabel *>(QStringLiteral("iconLabel"));
    auto *text = checked.findChild<QLabel *>(QStringLiteral("textLabel"));
    QVERIFY(panel && icon && text);
    QCOMPARE(icon->size(), QSize(16, 16));
    QCOMPARE(colourAt(on, &checked, panel, QPoint(1, 1)), QColor(0x11, 0x11, 0x88));
    auto *offPanel = unchecked.findChild<QFrame *>(QStringLiteral("panelFrame"));
    QVERIFY(offPanel);
    QCOMPARE(colourAt(off, &unchecked, offPanel, QPoint(1, 1)), QColor(Qt::white));
    // Both rows have the same geometry, so one rectangle serves both grabs.
    QCOMPARE(off.size(), on.size());
    const QRect iconRect(icon->mapTo(&checked, QPoint()), icon->size());
    // The icon region must change between the two states, since the checked row shows a tick.
    QVERIFY(on.copy(iconRect) != off.copy(iconRect));
    const QRect textRect(text->mapTo(&checked, QPoint()), text->size());
    // Text is white on the dark blue checked panel and black on the white unchecked one.
    QVERIFY(containsColour(on, textRect, Qt::white));
    QVERIFY(containsColour(off, textRect, Qt::black));

    // Unchecking re-applies the first look.
    checked.setChecked(false);
    // The whole grab must equal the unchecked row's grab pixel for pixel, so no trace of the
    // checked look may remain.
    QCOMPARE(grabImage(&checked), off);
}

LUMARET_MEDIA_TEST_MAIN(QApplication, TestMedialibBrowserLabelStyle)
#include "tst_medialib_browser_labelstyle.moc"
