// The test-chart page, its preview and the gradient strip: option panels per
// mode, controls reaching the renderer, the signed-in company as caption,
// saving (suffix, current colours, 8K), the fitted preview and its cache.

#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"
#include "testchart/core/drawtestchart.h"
#include "testchart/ui/decodetestchart.h"
#include "testchart/ui/priviewwidget.h"
#include "testchart/ui/qrollscene.h"
#include "tests/support/modalanswerer.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QImageReader>
#include <QSlider>
#include <QFileDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

ModalAnswerer::Action chooseColour(const QColor &c)
{
    // The action runs on whatever modal ModalAnswerer catches. A failed QVERIFY here returns from
    // the lambda and records the failure.
    return [c](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        QVERIFY(dialog);
        dialog->setCurrentColor(c);
        dialog->accept();
    };
}

ModalAnswerer::Action chooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        dialog->selectFile(path);
        // Qt's own dialog may keep its first proposal when the chosen file
        // does not exist yet; then the name is typed as a user would.
        if (dialog->selectedFiles().value(0) != path) {
            dialog->setDirectory(QFileInfo(path).absolutePath());
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(QFileInfo(path).fileName());
        }
        // Whichever way the name got in, the selection must now be exactly the chosen path before
        // the dialog is accepted.
        QCOMPARE(dialog->selectedFiles().value(0), path);
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

// Clicks the page's save button: answers the file dialog, then the result box.
QString saveThroughPage(DecodeTestChart &page, const QString &chosen, QString *boxText = nullptr)
{
    ModalAnswerer file(chooseFile(chosen));
    QString text;
    // This answerer ignores every modal that is not a QMessageBox, which leaves the file dialog to
    // the first answerer. It allows 20000 ms for the save, long enough for an 8K chart. text stays
    // empty if no message box appears.
    ModalAnswerer box([&text](QWidget *modal) {
        if (auto *mb = qobject_cast<QMessageBox *>(modal)) {
            text = mb->text();
            mb->accept();
        }
    }, 20000);
    page.findChild<QToolButton *>("toolButton_Produce")->click();
    if (boxText)
        *boxText = text;
    return text;
}

// Exactly 215 on each channel is the ground colour these tests expect around and before the chart.
bool isGrey(const QColor &c)
{
    return c.red() == 215 && c.green() == 215 && c.blue() == 215;
}

} // namespace

class TestDecodeTestChart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void opensInColourBarMode();
    void modePicturesComeWithTheFirstShow();
    void modeButtonsSwitchPanels();
    void spinBoxesReachRenderer();
    void captionFollowsSignIn();
    void saveAppendsSuffixAndUsesCurrentColours();
    void saveFormatsFollowSuffix_data();
    void saveFormatsFollowSuffix();
    void saveEightK();
    void previewFitsAndCaches();
    void previewRendersAside();
    void stripSelectsAndDeletes();
    void stripRemovalDropsGradientColour();

private:
    // One temporary directory serves every test and is removed with the test object. The tests
    // save under different names.
    QTemporaryDir m_dir;
};

void TestDecodeTestChart::init()
{
    drawTestChart *t = drawTestChart::instance();
    t->resetDefaults();
    t->initPalettes();
    // Logging out before each test keeps a caption set by sign-in from carrying into the next
    // test.
    DecodeOperator::instance()->setLoginState(false);
}

void TestDecodeTestChart::opensInColourBarMode()
{
    DecodeTestChart page;
    QVERIFY(page.findChild<QRadioButton *>("radioColorBar")->isChecked());
    QCOMPARE(page.findChild<QLabel *>("label_22")->text(), QStringLiteral("亮度50"));
    QVERIFY(page.findChild<QWidget *>("widget")->isVisibleTo(&page));
    QVERIFY(!page.findChild<QWidget *>("widget_mode")->isVisibleTo(&page));
    QVERIFY(!page.findChild<QWidget *>("widget_3")->isVisibleTo(&page));
    QVERIFY(page.findChild<QLineEdit *>("lineEdit_curName")->text().isEmpty());
    // The swapped names mean spinBox_Column holds the renderer's 9 rows and spinBox_Row its 16
    // columns.
    QCOMPARE(page.findChild<QSpinBox *>("spinBox_Column")->value(), 9);
    QCOMPARE(page.findChild<QSpinBox *>("spinBox_Row")->value(), 16);
    QCOMPARE(page.findChild<QToolButton *>("toolButton_BackgroundColOdd")->styleSheet(),
             QStringLiteral("background-color: rgb(255, 176, 232);"));
    QCOMPARE(page.proposedFileName(), QStringLiteral("色条1920X1080"));
}

void TestDecodeTestChart::modePicturesComeWithTheFirstShow()
{
    // The three full-HD pictures are read when the page is first shown, not
    // while the main window builds its hidden pages; their places are fixed.
    DecodeTestChart page;
    const char *names[] = {"label_ColorBar", "label_Gradient", "label_CheckerBoard"};
    for (const char *name : names) {
        auto *label = page.findChild<QLabel *>(name);
        QVERIFY(label);
        QCOMPARE(label->size(), QSize(177, 100));
        // Before the first show each label already has its fixed 177x100 size but no picture.
        QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());
    }
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QPixmap colourBar(QStringLiteral(":/src/Icons/colorBar.png"));
    QVERIFY(!colourBar.isNull());
    const QImage expected =
        colourBar.scaled(177, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage();
    for (const char *name : names) {
        const QPixmap shown = page.findChild<QLabel *>(name)->pixmap(Qt::ReturnByValue);
        QCOMPARE(shown.size(), QSize(177, 100));
    }
    QCOMPARE(page.findChild<QLabel *>("label_ColorBar")->pixmap(Qt::ReturnByValue).toImage(), expected);
}

void TestDecodeTestChart::modeButtonsSwitchPanels()
{
    DecodeTestChart page;
    drawTestChart *t = drawTestChart::instance();
    page.findChild<QRadioButton *>("radioCheckerBoard")->click();
    QCOMPARE(t->fillMode, 1);
    QVERIFY(!page.findChild<QWidget *>("widget")->isVisibleTo(&page));
    QVERIFY(page.findChild<QWidget *>("widget_CheckerBoard")->isVisibleTo(&page));
    QVERIFY(!page.findChild<QWidget *>("widget_Gradient")->isVisibleTo(&page));
    QCOMPARE(page.proposedFileName(), QStringLiteral("棋盘格1920X1080"));

    page.findChild<QRadioButton *>("radioGradient")->click();
    QCOMPARE(t->fillMode, 4);
    QVERIFY(!page.findChild<QWidget *>("widget_CheckerBoard")->isVisibleTo(&page));
    QVERIFY(page.findChild<QWidget *>("widget_Gradient")->isVisibleTo(&page));
    auto *strip = page.findChild<QRollScene *>("frameGradients");
    // The strip is filled from the renderer's two default gradient stops, in order.
    QCOMPARE(strip->items.size(), 2);
    QCOMPARE(strip->items.at(0)->color(), QColor("#ff557f"));
    QCOMPARE(strip->items.at(1)->color(), QColor("#ffff00"));

    page.findChild<QRadioButton *>("radioColorBar")->click();
    QCOMPARE(t->fillMode, 3);
    QVERIFY(page.findChild<QWidget *>("widget")->isVisibleTo(&page));
    QVERIFY(!page.findChild<QWidget *>("widget_mode")->isVisibleTo(&page));
}

void TestDecodeTestChart::spinBoxesReachRenderer()
{
    DecodeTestChart page;
    drawTestChart *t = drawTestChart::instance();
    // The form's names are swapped against their labels: "行" is spinBox_Column.
    page.findChild<QSpinBox *>("spinBox_Column")->setValue(12);
    page.findChild<QSpinBox *>("spinBox_Row")->setValue(20);
    page.findChild<QSpinBox *>("spinBox_PixWidth")->setValue(3840);
    page.findChild<QSpinBox *>("spinBox_PixHeight")->setValue(2160);
    // spinBox_Column's 12 sets rows and spinBox_Row's 20 sets columns, the swap noted above.
    QCOMPARE(t->rows, 12);
    QCOMPARE(t->columns, 20);
    QCOMPARE(t->width, 3840);
    QCOMPARE(t->height, 2160);
    page.findChild<QSlider *>("horizontalSlider_Brightness")->setValue(80);
    QCOMPARE(t->brightness, 80);
    QCOMPARE(page.findChild<QLabel *>("label_22")->text(), QStringLiteral("亮度80"));
    auto *logoMode = page.findChild<QComboBox *>("comboBox_LogoMode");
    logoMode->setCurrentIndex(1);
    QCOMPARE(t->logoMode, 1);
    // Logo mode 1 shows widget_3 and hides widget_Logo, swapping the panel to match the mode.
    QVERIFY(page.findChild<QWidget *>("widget_3")->isVisibleTo(&page));
    QVERIFY(!page.findChild<QWidget *>("widget_Logo")->isVisibleTo(&page));
}

void TestDecodeTestChart::captionFollowsSignIn()
{
    DecodeOperator *op = DecodeOperator::instance();
    // The account is set while logged out, so the company must not appear until the login state
    // turns true.
    op->setAccounter(QJsonObject{{"userName", "u"}, {"company", QStringLiteral("测试公司")}});
    DecodeTestChart page;
    auto *name = page.findChild<QLineEdit *>("lineEdit_curName");
    QVERIFY(name->text().isEmpty());
    op->setLoginState(true);
    QCOMPARE(name->text(), QStringLiteral("测试公司"));
    QCOMPARE(drawTestChart::instance()->caption, QStringLiteral("测试公司"));
    name->setText(QStringLiteral("typed"));
    QCOMPARE(drawTestChart::instance()->caption, QStringLiteral("typed"));
    // Logging out clears the typed text too, both in the field and as the renderer's caption.
    op->setLoginState(false);
    QVERIFY(name->text().isEmpty());
    QVERIFY(drawTestChart::instance()->caption.isEmpty());
}

void TestDecodeTestChart::saveAppendsSuffixAndUsesCurrentColours()
{
    DecodeTestChart page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.findChild<QRadioButton *>("radioCheckerBoard")->click();
    auto *preview = page.findChild<PriviewWidget *>("widget_Priview");
    // The first render must have finished and been shown, so the colour picked next is the only
    // change still pending.
    QTRY_VERIFY(!preview->isRendering() && !preview->pixmap.isNull());

    // A colour picked just before saving reaches the file, merge timer or not.
    {
        ModalAnswerer pick(chooseColour(QColor(10, 20, 30)));
        page.findChild<QToolButton *>("toolButton_BackgroundColOdd")->click();
        QVERIFY(pick.answered());
    }
    const QString chosen = m_dir.filePath(page.proposedFileName());
    QString text;
    saveThroughPage(page, chosen, &text);
    QCOMPARE(text, QStringLiteral("保存成功！"));
    // The chosen name has no suffix. Nothing is written under it; the file appears with ".png"
    // appended.
    QVERIFY(!QFile::exists(chosen));
    const QImage img(chosen + ".png");
    QCOMPARE(img.size(), QSize(1920, 1080));
    // (60, 60) lies in the odd checker cell and gets the picked colour. (180, 60) is the next,
    // even cell and keeps its default.
    QCOMPARE(img.pixelColor(60, 60).rgb(), QColor(10, 20, 30).rgb());
    QCOMPARE(img.pixelColor(180, 60).rgb(), QColor(117, 214, 255).rgb());
}

void TestDecodeTestChart::saveFormatsFollowSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << "chart.png" << QByteArray("png");
    QTest::newRow("bmp") << "chart.bmp" << QByteArray("bmp");
    QTest::newRow("jpg") << "chart.jpg" << QByteArray("jpeg");
}

void TestDecodeTestChart::saveFormatsFollowSuffix()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    PriviewWidget preview;
    const QString path = m_dir.filePath(name);
    ModalAnswerer box(ModalAnswerer::accept());
    // A preview without a page saves from the shared renderer's default 1920x1080 settings.
    QVERIFY(preview.savePixmap(path));
    QVERIFY(box.answered());
    QCOMPARE(box.modalText(), QStringLiteral("保存成功！"));
    QImageReader reader(path);
    // QImageReader detects the format from the file's content, not its suffix, so ".jpg" reads
    // back as "jpeg".
    QCOMPARE(reader.format(), format);
    QCOMPARE(reader.size(), QSize(1920, 1080));

    // A chart that cannot be rendered is refused, with a message.
    drawTestChart::instance()->width = 0;
    ModalAnswerer failed(ModalAnswerer::accept());
    QVERIFY(!preview.savePixmap(m_dir.filePath("empty.png")));
    QVERIFY(failed.answered());
    QCOMPARE(failed.modalText(), QStringLiteral("保存失败！"));
    QVERIFY(!QFile::exists(m_dir.filePath("empty.png")));
}

void TestDecodeTestChart::saveEightK()
{
    DecodeTestChart page;
    page.findChild<QSpinBox *>("spinBox_PixWidth")->setValue(7680);
    page.findChild<QSpinBox *>("spinBox_PixHeight")->setValue(4320);
    // spinBox_Column sets 36 rows and spinBox_Row 64 columns, giving 120-pixel cabinets. The pixel
    // checks are therefore the same as in the renderer's 8K test.
    page.findChild<QSpinBox *>("spinBox_Column")->setValue(36);
    page.findChild<QSpinBox *>("spinBox_Row")->setValue(64);
    const QString chosen = m_dir.filePath("wall8k.png");
    QString text;
    saveThroughPage(page, chosen, &text);
    QCOMPARE(text, QStringLiteral("保存成功！"));
    const QImage img(chosen);
    QCOMPARE(img.size(), QSize(7680, 4320));
    QCOMPARE(img.pixelColor(60, 60).rgb(), QColor(223, 120, 45).rgb());
    QCOMPARE(img.pixelColor(7620, 60).rgb(), QColor("#e664d0").rgb());
}

void TestDecodeTestChart::previewFitsAndCaches()
{
    PriviewWidget preview;
    preview.resize(960, 800);
    QSignalSpy shown(&preview, &PriviewWidget::chartShown);
    // The first paint starts the render and shows the grey ground meanwhile.
    QVERIFY(isGrey(preview.grab().toImage().pixelColor(480, 400)));
    QTRY_COMPARE(shown.count(), 1);
    const QImage shot = preview.grab().toImage();
    QCOMPARE(shot.size(), QSize(960, 800));
    // The 1920x1080 chart fitted into 960x800 is 960x540 at y offset 130, so rows 130..669 are
    // chart. Rows 128 and 671 sit just outside and must be grey; 131 and 668 sit just inside.
    QVERIFY(isGrey(shot.pixelColor(480, 60)));
    QVERIFY(isGrey(shot.pixelColor(480, 128)));
    QVERIFY(!isGrey(shot.pixelColor(480, 131)));
    QVERIFY(!isGrey(shot.pixelColor(480, 668)));
    QVERIFY(isGrey(shot.pixelColor(480, 671)));
    QVERIFY(isGrey(shot.pixelColor(480, 790)));
    // Preview point (30, 160) maps back to chart point (30·2, (160 − 130)·2) = (60, 60), the
    // centre of the first cabinet. A tolerance of 6 allows for the smooth scaling.
    const QColor first = shot.pixelColor(30, 160);
    QVERIFY(qAbs(first.red() - 223) <= 6 && qAbs(first.green() - 120) <= 6 && qAbs(first.blue() - 45) <= 6);

    // Repaints and resizes draw the rendered chart; changes merge into one render.
    drawTestChart *t = drawTestChart::instance();
    const quint64 renders = t->renderCount();
    // At 500 wide the chart is fitted to 500x281, centred near y = 259. y = 200 lies above it and
    // y = 400 inside it.
    preview.resize(500, 800);
    const QImage narrow = preview.grab().toImage();
    QVERIFY(isGrey(narrow.pixelColor(250, 200)));
    QVERIFY(!isGrey(narrow.pixelColor(250, 400)));
    QTest::qWait(3 * PriviewWidget::MergeDelayMs);
    // The resize only refits the chart already rendered, so the render count is unchanged.
    QCOMPARE(t->renderCount(), renders);
    // Five requests within the merge delay must lead to exactly one render. The wait afterwards
    // shows no second one follows.
    for (int i = 0; i < 5; ++i)
        preview.requestRender();
    QTRY_COMPARE(t->renderCount(), renders + 1);
    QTRY_COMPARE(shown.count(), 2);
    QTest::qWait(3 * PriviewWidget::MergeDelayMs);
    QCOMPARE(t->renderCount(), renders + 1);
}

// A dense chart renders off the GUI thread: the preview keeps its last
// picture meanwhile, and an edit during the render supersedes it, so only
// the newest chart is shown.
void TestDecodeTestChart::previewRendersAside()
{
    PriviewWidget preview;
    preview.resize(960, 800);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QSignalSpy shown(&preview, &PriviewWidget::chartShown);
    QTRY_COMPARE(shown.count(), 1);
    const QImage before = preview.grab().toImage();
    QVERIFY(!isGrey(before.pixelColor(480, 400)));

    drawTestChart *t = drawTestChart::instance();
    // 700 rows by 900 columns with labels on is dense enough that the render is still running when
    // the checks below are made.
    t->rows = 700;
    t->columns = 900;
    t->showNumber = true;
    preview.renderNow(); // returns at once; the chart comes later
    QVERIFY(preview.isRendering());
    QCOMPARE(shown.count(), 1);
    QCOMPARE(preview.grab().toImage(), before);

    // Changed while that chart renders: the newest settings win.
    t->rows = 5;
    t->columns = 8;
    t->fillMode = 1;
    preview.requestRender();
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 30000);
    QTest::qWait(300);
    QCOMPARE(shown.count(), 2);
    QVERIFY(!preview.isRendering());
    // A separate renderer built from the same settings gives the expected picture. The shared
    // instance is not rendered a second time.
    drawTestChart expected(t->settings());
    expected.render();
    QCOMPARE(preview.pixmap, expected.image());
    const QImage after = preview.grab().toImage();
    // With 8 columns and 5 rows the first cell is 240x216 chart pixels. Chart point (60, 60), seen
    // at preview (30, 160), lies deep inside it, so the odd colour comes through exactly despite
    // scaling.
    QCOMPARE(after.pixelColor(30, 160).rgb(), QColor(255, 176, 232).rgb()); // odd checker colour
}

void TestDecodeTestChart::stripSelectsAndDeletes()
{
    QRollScene strip;
    strip.resize(300, 33);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (const QColor &c : colours) {
        auto *s = new QSubItem;
        s->setFixedSize(30, 30);
        s->setColor(c);
        strip.addItem(s);
    }
    QSubItem *second = strip.items.at(1);
    QTest::mouseClick(second, Qt::LeftButton);
    // A click selects an item by giving it a 2-pixel black border. Clicking another item removes
    // the border again, so only one item is selected at a time.
    QVERIFY(second->styleSheet().contains("border:2px solid black;"));
    QTest::mouseClick(strip.items.at(0), Qt::LeftButton);
    QVERIFY(!second->styleSheet().contains("border"));
    QTest::mouseClick(second, Qt::LeftButton);

    QSignalSpy removed(&strip, &QRollScene::remove);
    // Delete is handled on key release, sent to the strip's scroll area.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(strip.scrollArea, &release);
    QCOMPARE(removed.count(), 1);
    // remove carries the removed item's index and colour: 1 and green, the second item.
    QCOMPARE(removed.at(0).at(0).toInt(), 1);
    QCOMPARE(removed.at(0).at(1).value<QColor>(), QColor(Qt::green));
    QCOMPARE(strip.items.size(), 2);
    // Removing the item also clears the selection, so a second Delete emits nothing.
    QApplication::sendEvent(strip.scrollArea, &release);
    QCOMPARE(removed.count(), 1);

    QScrollBar *bar = strip.scrollArea->horizontalScrollBar();
    strip.onLeft();
    QCOMPARE(bar->value(), 0);
}

void TestDecodeTestChart::stripRemovalDropsGradientColour()
{
    DecodeTestChart page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.findChild<QRadioButton *>("radioGradient")->click();
    {
        ModalAnswerer pick(chooseColour(QColor(0, 0, 255)));
        page.findChild<QToolButton *>("toolButton_addCol")->click();
        QVERIFY(pick.answered());
    }
    drawTestChart *t = drawTestChart::instance();
    // Picking a colour through the add button appends a third stop, both to the renderer's
    // gradient colours and to the strip.
    QCOMPARE(t->gradientColors.size(), 3);
    auto *strip = page.findChild<QRollScene *>("frameGradients");
    QCOMPARE(strip->items.size(), 3);
    QCOMPARE(strip->items.last()->color(), QColor(0, 0, 255));
    QTest::mouseClick(strip->items.at(0), Qt::LeftButton);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(strip->scrollArea, &release);
    // Deleting the first strip item removes #ff557f from the renderer's stops, leaving the rest in
    // their order.
    QCOMPARE(t->gradientColors, (QList<QColor>{QColor("#ffff00"), QColor(0, 0, 255)}));
}

int main(int argc, char **argv)
{
    // The page and preview are widgets, so this test needs a full QApplication.
    QApplication app(argc, argv);
    lumaretInitResources();
    TestDecodeTestChart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_decodetestchart.moc"
