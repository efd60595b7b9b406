// Shows the media library's property panel and preview panel on a small
// generated library, walks through one resource, a multi-selection, a folder,
// the label selector and a playing clip, and saves a grab of each step into
// the folder given. Run it under a virtual display with a private settings
// folder (tests/isolate.sh --xvfb). "--lang en" loads the English catalogue.

#include "app/shell/appmain.h"
#include "medialib/browser/labelwidget.h"
#include "medialib/browser/lableselectorwidget.h"
#include "medialib/browser/previewpanel.h"
#include "medialib/browser/previewwidget.h"
#include "medialib/browser/propertypanel.h"
#include "medialib/browser/resourcepropertywidget.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resourceselector.h"
#include "medialib/store/setting.h"
#include "src/lumaretresources.h"
#include "tests/support/mediawriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {

// Prints to stderr and returns false, so a bool function can end with `return fail(...)`.
bool fail(const char *what)
{
    std::fprintf(stderr, "medialib-property-shots: %s\n", what);
    return false;
}

// Spins processEvents in 20 ms slices until ms have passed. It then sends the posted deferred
// deletes, so objects released with deleteLater are gone before the next step.
void settle(int ms = 150)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Settles, grabs and writes folder/name. The path is printed on stdout for each grab written.
bool save(QWidget *widget, const QString &folder, const QString &name)
{
    settle();
    const QString path = QDir(folder).filePath(name);
    if (!widget->grab().save(path))
        return fail("cannot write a grab");
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool writePicture(const QString &path, const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    // The ellipse is inset by a quarter of each side. For 640×360 it spans (160,90) to (480,270).
    painter.drawEllipse(image.rect().adjusted(size.width() / 4, size.height() / 4,
                                              -size.width() / 4, -size.height() / 4));
    painter.end();
    return image.save(path, "PNG");
}

// Matches by file name alone and returns the first hit. A null pointer means no resource has that
// name.
IResourcePtr byName(const IResourcePtrList &resources, const QString &name)
{
    for (const IResourcePtr &res : resources) {
        if (QFileInfo(res->path()).fileName() == name)
            return res;
    }
    return IResourcePtr();
}

bool run(const QString &outFolder)
{
    // The library and the media live in this temporary folder, which is removed when run returns.
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir().mkpath(outFolder))
        return fail("no folder");
    // The settings must name the library first, because createDb is given resourceDbPath.
    Setting::instance()->createLibrary(dir.path(), QStringLiteral("Shots"));
    QString error;
    IExplorer *explorer = Explorer::instance();
    if (!explorer->createDb(Setting::instance()->resourceDbPath(), error))
        return fail("cannot create the library");

    const QString media = dir.filePath(QStringLiteral("media/"));
    QDir().mkpath(media);
    // The first picture is larger than the other two. The names are UTF-8 and converted with
    // fromUtf8.
    const struct
    {
        const char *name;
        QSize size;
        QColor colour;
    } pictures[] = {{"舞台全景.png", QSize(1920, 1080), QColor(30, 90, 180)},
                    {"sunrise.png", QSize(640, 360), QColor(230, 140, 40)},
                    {"forest.png", QSize(640, 360), QColor(40, 140, 60)}};
    QStringList paths;
    for (const auto &picture : pictures) {
        paths.append(media + QString::fromUtf8(picture.name));
        if (!writePicture(paths.last(), picture.size, picture.colour))
            return fail("cannot write a picture");
    }
    ClipSpec clip;
    clip.width = 320;
    clip.height = 180;
    clip.seconds = 4.0;
    clip.audio = false;
    paths.append(media + QStringLiteral("开场视频.mp4"));
    // make_clip reports success with an empty string. Any text ends the run.
    if (!make_clip(paths.last().toStdString(), clip).empty())
        return fail("cannot write the clip");
    const IResourcePtrList resources = explorer->addResources(paths, error);
    // All four files must come back as resources, or the run stops.
    if (resources.size() != paths.size())
        return fail("import incomplete");
    const IResourcePtr stage = byName(resources, QStringLiteral("舞台全景.png"));
    const IResourcePtr sunrise = byName(resources, QStringLiteral("sunrise.png"));
    const IResourcePtr video = byName(resources, QStringLiteral("开场视频.mp4"));
    // Five labels are created, but only four are attached below. The fifth shows in the selector
    // without any resource carrying it.
    for (const QString &name : {QStringLiteral("主舞台"), QStringLiteral("LED 背景"),
                                QStringLiteral("开场"), QStringLiteral("彩排2024"),
                                QStringLiteral("备用素材")})
        explorer->addLabel(name, error);
    // The stage picture gets four labels and the sunrise picture two. The forest picture gets
    // none, which the no-labels grab relies on.
    explorer->addResourcesLabel({stage->path(), sunrise->path()}, QStringLiteral("主舞台"),
                                error);
    explorer->addResourcesLabel({stage->path()}, QStringLiteral("LED 背景"), error);
    explorer->addResourcesLabel({stage->path(), sunrise->path()}, QStringLiteral("开场"), error);
    explorer->addResourcesLabel({stage->path()}, QStringLiteral("彩排2024"), error);

    QWidget window;
    window.setWindowTitle(QStringLiteral("媒体资源管理"));
    auto *layout = new QHBoxLayout(&window);
    auto *preview = new PreviewPanel(&window);
    auto *panel = new PropertyPanel(&window);
    panel->setFixedWidth(280);
    // The preview takes the spare width; the panel stays 280 wide.
    layout->addWidget(preview, 1);
    layout->addWidget(panel);
    window.resize(900, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return fail("window not shown");

    ResourceSelector *selector = ResourceSelector::instance();
    // The panels show this folder until a resource is selected.
    FolderSelector::instance()->setSelectedFolders(
        {explorer->createFolder(QStringLiteral("所有"), FolderTypeAll)});
    if (!save(&window, outFolder, QStringLiteral("1-folder.png")))
        return false;

    // Each selection change is followed by save, whose settle lets both panels update before the
    // grab.
    selector->setSelectedResources({stage});
    if (!save(&window, outFolder, QStringLiteral("2-resource.png")))
        return false;

    selector->setSelectedResources({stage, sunrise});
    if (!save(&window, outFolder, QStringLiteral("3-multi.png")))
        return false;

    selector->setSelectedResources({byName(resources, QStringLiteral("forest.png"))});
    if (!save(&window, outFolder, QStringLiteral("4-no-labels.png")))
        return false;

    // The selector window of the page, with every label and then a search.
    selector->setSelectedResources({stage});
    ResourcePropertyWidget *page = panel->resourcePropertyWidget();
    // A press inside the label frame opens the selector as its own window, which is why its grabs
    // use the selector widget.
    QTest::mousePress(page->labelContainerFrame(), Qt::LeftButton, {}, QPoint(2, 2));
    LableSelectorWidget *labels = page->labelSelector();
    if (!labels || !QTest::qWaitForWindowExposed(labels))
        return fail("no label selector");
    if (!save(labels, outFolder, QStringLiteral("5-selector.png")))
        return false;
    // Typed by hand this is a user edit; the test keyboard knows ASCII only.
    labels->searchLineEdit()->setText(QStringLiteral("新标签"));
    // setText does not emit textEdited, so the signal is emitted by hand to make the selector
    // react as if the text were typed.
    emit labels->searchLineEdit()->textEdited(labels->searchLineEdit()->text());
    if (!save(labels, outFolder, QStringLiteral("6-selector-create.png")))
        return false;
    labels->close();

    selector->setSelectedResources({video});
    // Plays the clip, then waits for 20 shown pictures or 10 s, whichever comes first.
    preview->previewWidget()->play();
    QElapsedTimer wait;
    wait.start();
    while (preview->previewWidget()->shownPictures() < 20 && wait.elapsed() < 10000)
        settle(20);
    // Fewer than 20 pictures is accepted; only none at all fails.
    if (preview->previewWidget()->shownPictures() == 0)
        return fail("no picture played");
    if (!save(&window, outFolder, QStringLiteral("7-preview.png")))
        return false;
    // Stopping and settling lets playback end before the widgets are destroyed.
    preview->previewWidget()->stop();
    settle(200);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumaretAssist"));
    lumaretInitResources();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: medialib-property-shots <folder> [--lang en]\n");
        return 2;
    }
    QTranslator english;
    // Both words only need to appear somewhere in the arguments, not next to each other.
    if (args.contains(QStringLiteral("--lang")) && args.contains(QStringLiteral("en"))) {
        if (!english.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")))
            return fail("no English catalogue") ? 0 : 1;
        app.installTranslator(&english);
    }
    app.setStyleSheet(joinedStyleSheet());
    return run(args.at(1)) ? 0 : 1;
}
