// Headless driver of the LED wall calculation: one calculation's inputs as a
// JSON object on standard input, named as the page's fields; every result field
// as one JSON object on standard output. --plan OUT.png also draws the
// sending-card plan. --calc window|blend|power|arc runs one of the other
// calculators instead (see calculators/core/calcjson.h for its fields).
// --show-page SECONDS shows the calculator page; --shot OUT.png takes a
// picture of it after choosing --maker/--product and pressing "计算", in the
// language of --lang (settings kept in Qt's test location, not the user's);
// --shot with --import-dialog takes a picture of the product import dialog.

#include "calculators/core/calcjson.h"
#include "calculators/core/ledcalculation.h"
#include "calculators/ui/decodeshowsendcardplan.h"
#include "calculators/ui/screencalculationwidget.h"
#include "calculators/ui/decodeledimport.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTranslator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

namespace {

// The standard input is capped at 1 MiB. The read loop below takes one byte more than this so it
// can tell an input of exactly 1 MiB from a larger one.
constexpr qint64 MaxInput = 1 << 20;

// Both JSON strings and JSON numbers are accepted, because the page's fields are text. A number is
// formatted with 17 significant digits so it keeps its exact double value: 12.5 gives "12.5" and
// 0.1 gives "0.10000000000000001". Booleans, null and missing keys give the fallback.
QString textOf(const QJsonObject &o, const char *key, const QString &fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return fallback;
}

// Spin-box values may arrive as numbers or as numeric strings. A string that does not parse, such
// as "abc", gives the fallback, as do booleans, null and missing keys.
double numberOf(const QJsonObject &o, const char *key, double fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? d : fallback;
    }
    return fallback;
}

// Returns exit code 1, so that callers can write "return fail(...)".
int fail(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

// Shows the page, picks a product, calculates and, with shot set, saves a
// picture of the window as the display shows it.
int showPage(QApplication &app, const QString &lang, const QString &maker, const QString &product,
             int seconds, const QString &shot, bool importDialog)
{
    // Test mode makes the settings the page reads and writes go to Qt's test location instead of
    // the user's.
    QStandardPaths::setTestModeEnabled(true);
    lumaretInitResources();
    const bool english = lang == QLatin1String("en");
    // The language index is 1 for "en" and 0 for any other value.
    DecodeOperator::instance()->setLanguage(english ? 1 : 0);
    QTranslator translator;
    // The translator is installed only if the resource loads. Otherwise the page stays in its
    // built-in language.
    if (english && translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")))
        app.installTranslator(&translator);
    // Both widgets are always built, because the maker, product and calculate steps below act on
    // the calculator even when only the dialog is shown.
    ScreenCalculationWidget calculator;
    DecodeLEDImport dialog;
    QWidget &page = importDialog ? static_cast<QWidget &>(dialog) : calculator;
    // The tab's share of the 1280 x 768 main window.
    if (!importDialog)
        page.resize(1256, 690);
    page.show();
    // An empty maker or product leaves the combo box on its current choice. The maker is set
    // before the product.
    if (!maker.isEmpty())
        calculator.findChild<QComboBox *>(QStringLiteral("comboBox_corp"))->setCurrentText(maker);
    if (!product.isEmpty())
        calculator.findChild<QComboBox *>(QStringLiteral("comboBox_products"))->setCurrentText(product);
    // The calculation runs before any picture is taken, so the result fields are filled when the
    // window is grabbed.
    calculator.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
    const QSize hint = page.minimumSizeHint();
    // The page size is printed next to its minimum size hint so a caller can see whether the fixed
    // size squeezes the layout.
    std::fprintf(stderr, "page %dx%d, minimum %dx%d\n", page.width(), page.height(), hint.width(), hint.height());
    if (!shot.isEmpty()) {
        // The 1.5 s delay lets the event loop lay out and paint the page before the grab. The
        // lambda captures locals by reference, which works because they live until exec() returns.
        QTimer::singleShot(1500, &app, [&]() {
            const QPixmap picture = page.screen()->grabWindow(page.winId());
            if (!picture.save(shot, "PNG"))
                std::fprintf(stderr, "cannot write %s\n", qPrintable(shot));
            app.quit();
        });
    } else {
        // The run time is clamped to 1..600 seconds. A missing or non-numeric value converts to 0
        // and so gives 1 second, and 1000 gives 600.
        QTimer::singleShot(qBound(1, seconds, 600) * 1000, &app, &QApplication::quit);
    }
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // Defaults to the offscreen platform so the tool runs without a display. An explicit
    // QT_QPA_PLATFORM setting, for example to watch the page on a real screen, is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption planOption(QStringLiteral("plan"), QStringLiteral("Draw the sending-card plan."),
                                  QStringLiteral("OUT.png"));
    QCommandLineOption sizeOption(QStringLiteral("plan-size"), QStringLiteral("Plan picture size WxH."),
                                  QStringLiteral("WxH"), QStringLiteral("1200x600"));
    QCommandLineOption pageOption(QStringLiteral("show-page"),
                                  QStringLiteral("Show the calculator page for SECONDS (for screenshots)."),
                                  QStringLiteral("SECONDS"));
    QCommandLineOption calcOption(QStringLiteral("calc"),
                                  QStringLiteral("Run another calculator: window, blend, power or arc."),
                                  QStringLiteral("NAME"), QStringLiteral("led"));
    QCommandLineOption shotOption(QStringLiteral("shot"), QStringLiteral("Save a picture of the page."),
                                  QStringLiteral("OUT.png"));
    QCommandLineOption langOption(QStringLiteral("lang"), QStringLiteral("Page language: zh or en."),
                                  QStringLiteral("LANG"), QStringLiteral("zh"));
    QCommandLineOption importOption(QStringLiteral("import-dialog"),
                                    QStringLiteral("Show the product import dialog instead of the page."));
    QCommandLineOption makerOption(QStringLiteral("maker"), QStringLiteral("Maker to choose on the page."),
                                   QStringLiteral("NAME"));
    QCommandLineOption productOption(QStringLiteral("product"), QStringLiteral("Product to choose on the page."),
                                     QStringLiteral("NAME"));
    parser.addOption(calcOption);
    parser.addOption(shotOption);
    parser.addOption(langOption);
    parser.addOption(makerOption);
    parser.addOption(importOption);
    parser.addOption(productOption);
    parser.addOption(planOption);
    parser.addOption(pageOption);
    parser.addOption(sizeOption);
    parser.process(app);

    // Page and screenshot modes never read standard input.
    if (parser.isSet(pageOption) || parser.isSet(shotOption)) {
        return showPage(app, parser.value(langOption), parser.value(makerOption), parser.value(productOption),
                        parser.value(pageOption).toInt(), parser.value(shotOption), parser.isSet(importOption));
    }

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read standard input"));
    QByteArray bytes;
    // The loop reads until end of input, or until the buffer reaches MaxInput + 1 bytes. An input
    // of exactly 1,048,576 bytes passes, and one byte more is rejected below.
    while (bytes.size() <= MaxInput) {
        const QByteArray chunk = in.read(MaxInput + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > MaxInput)
        return fail(QStringLiteral("input larger than 1 MiB"));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A valid JSON array or scalar is rejected, as well as broken JSON.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("input is not a JSON object"));
    const QJsonObject o = doc.object();
    // Any calculator name other than the default "led" is passed to runCalculatorJson, which
    // reports a failure through an "error" key in its result.
    if (parser.value(calcOption) != QStringLiteral("led")) {
        const QJsonObject result = runCalculatorJson(parser.value(calcOption), o);
        if (result.contains(QStringLiteral("error")))
            return fail(result.value(QStringLiteral("error")).toString());
        std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputs("\n", stdout);
        return 0;
    }

    LedCalc::Input input;
    // The screen type defaults to P3.91. The custom path is taken for either the page's own option
    // text or the plain word "custom".
    const QString type = textOf(o, "comboBox_type", QStringLiteral("P3.91"));
    input.custom = type == QStringLiteral("自定义") || type == QStringLiteral("custom");
    input.type = type;
    // For a built-in type, a pixel count of 0 marks the name as unknown, so the run stops before
    // calculating.
    if (!input.custom && LedCalc::builtinPixelsPer50cm(type) == 0)
        return fail(QStringLiteral("unknown screen type"));
    input.boxType = textOf(o, "comboBox_boxtype", QStringLiteral("50x50"));
    // Only the exact text "50x100" selects box index 1. Every other text, including a misspelling,
    // selects 0.
    input.boxIndex = input.boxType == QStringLiteral("50x100") ? 1 : 0;
    const QString card = textOf(o, "comboBox_SelFS", QStringLiteral("230万点"));
    // Card capacity index 1 is chosen by the page's second option text or by "1". Anything else
    // selects index 0.
    input.capacityIndex = (card == QStringLiteral("130万点") || card == QStringLiteral("1")) ? 1 : 0;
    // Custom screens read their size from the custom fields. The defaults of 12 by 5 apply in both
    // modes.
    input.width = textOf(o, input.custom ? "lineEdit_custom_screen_w" : "lineEdit_w", QStringLiteral("12"));
    input.height = textOf(o, input.custom ? "lineEdit_custom_screen_h" : "lineEdit_h", QStringLiteral("5"));
    // When these custom fields are absent, they keep whatever value Input starts with.
    input.customPitch = textOf(o, "lineEdit_custom_pixelSpacing", input.customPitch);
    input.customBoxWidth = textOf(o, "lineEdit_custom_boxType_x", input.customBoxWidth);
    input.customBoxHeight = textOf(o, "lineEdit_custom_boxType_y", input.customBoxHeight);
    input.customCapacity = textOf(o, "lineEdit_custom_SelFS", input.customCapacity);
    // Screens per power cord are clamped to 1..99, so 150 becomes 99 and 0 becomes 1.
    input.screensPerPower = qBound(1, LedCalc::checkedInt(numberOf(o, "spinBox_screensperpower", 10)), 99);
    input.averagePower = numberOf(o, "doubleSpinBox_AVGPower", 0.6);
    // Both maximums are at least 1. This also keeps the divisions for lineEdit_SendHei and
    // lineEdit_SendWid from dividing by zero.
    input.maxWidth = qMax(1, LedCalc::checkedInt(numberOf(o, "spinBox_MaxWid", 2560)));
    input.maxHeight = qMax(1, LedCalc::checkedInt(numberOf(o, "spinBox_MaxHei", 1280)));
    input.backRackLabel = textOf(o, "label_33", input.backRackLabel);

    const LedCalc::Result r = LedCalc::calculate(input);
    if (!r.valid)
        return fail(QStringLiteral("输入尺寸不规范，计算会有错误。"));

    // The capacity is split into sending cards under the per-card width and height limits. Each
    // resulting card is given a label, and the labels become the treeWidget list.
    const LedCalc::Split split = LedCalc::splitSendCards(r.capacity, input.maxWidth, input.maxHeight,
                                                         r.columns, r.rows, r.cabinetPixels);
    QJsonArray labels;
    for (const LedCalc::Card &c : split.cards)
        labels.append(LedCalc::cardLabel(QStringLiteral("卡"), c));
    const auto num = [](qint64 v) { return QString::number(v); };
    QJsonObject out;
    // The area key follows the custom flag, as the page has a separate area field per mode. It is
    // written with 6 significant digits.
    out.insert(input.custom ? "lineEdit_custom_screen_area" : "lineEdit_area",
               QString::number(double(r.area), 'g', 6));
    out.insert("wholeCabinets", r.wholeCabinets);
    out.insert("lineEdit_blocks_w", num(r.columns));
    out.insert("lineEdit_blocks_h", num(r.rows));
    out.insert("lineEdit_blocks_total", num(r.cabinets));
    out.insert("lineEdit_pts_w", num(r.resolutionWidth));
    out.insert("lineEdit_pts_h", num(r.resolutionHeight));
    out.insert("lineEdit_pts_total", num(r.points));
    out.insert("sendCardsByPoints", num(r.sendCards));
    // The page's card field ends with the plan's count once the plan painted.
    out.insert("lineEdit_card", num(split.listed() ? split.cardCount : r.sendCards));
    out.insert("planCards", num(split.cardCount));
    out.insert("lineEdit_power", num(r.powerCords));
    out.insert("lineEdit_16", LedCalc::wholeNumberText(r.kilowatts));
    out.insert("lineEdit_17", num(r.backRacks));
    out.insert("lineEdit_19", num(r.backRacks));
    out.insert("lineEdit_20", num(8 * r.backRacks));
    out.insert("lineEdit_21", num(2 * r.backRacks));
    // The quotient is truncated to a whole number: for example, a capacity of 2,300,000 over 2560
    // gives 898.
    out.insert("lineEdit_SendHei", num(r.capacity / input.maxWidth));
    out.insert("lineEdit_SendWid", num(r.capacity / input.maxHeight));
    out.insert("treeWidget", labels);

    if (parser.isSet(planOption)) {
        // The default plan size is 1200x600. Text without exactly one 'x', or with sides outside
        // 1..16384, is rejected.
        const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
        const int w = size.size() == 2 ? size.at(0).toInt() : 0;
        const int h = size.size() == 2 ? size.at(1).toInt() : 0;
        if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
            return fail(QStringLiteral("bad plan size"));
        DecodeShowSendCardPlan plan;
        plan.resize(w, h);
        // A capacity above INT_MAX is passed to the plan as 0.
        plan.setPlan(LedCalc::checkedInt(double(r.resolutionWidth)),
                     LedCalc::checkedInt(double(r.resolutionHeight)),
                     r.capacity > INT_MAX ? 0 : int(r.capacity), input.maxWidth, input.maxHeight,
                     r.columns, r.rows, r.cabinetPixels);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves no partial picture at that path.
        QSaveFile file(parser.value(planOption));
        if (!file.open(QIODevice::WriteOnly) || !plan.grab().toImage().save(&file, "PNG") || !file.commit())
            return fail(QStringLiteral("cannot write the plan picture"));
    }
    // The output is one compact JSON line, followed by a newline.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}
