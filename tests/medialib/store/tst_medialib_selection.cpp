/*
 * Drives the FolderSelector and ResourceSelector singletons through scripted selection changes and
 * checks what HubRecorder hears. Both selectors replay the same rows from scripts_data through
 * runScript, which builds three objects (A, plus A2 with the same id, plus B), maps each pointer
 * back to its name, and empties the selector before recording starts. After the script it checks
 * that every recorded event comes from the expected signal, that the count matches, and that the
 * last announcement holds the very objects named. It then checks that each announcement lists ids
 * in selection order. selectedFoldersIsACopy separately checks that the list handed out is
 * detached from the selector's own list.
 */
#include "storefixture.h"

#include "medialib/store/folder.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/resource.h"
#include "medialib/store/resourceselector.h"

#include <QtTest>

// Each row is a script run against a fresh selection. Objects are named by
// one letter; "A2" is another object with the id of "A". Operations:
// "set A,B", "add A", "remove A". Every announcement is written as the
// selection it carries, e.g. "A,B" ("" for an empty one).
class TestMedialibSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scripts_data();
    void folderSelection();
    // Both data functions return the same table, so one script row checks folders and resources
    // alike.
    void folderSelection_data() { scripts_data(); }
    void resourceSelection();
    void resourceSelection_data() { scripts_data(); }
    void selectedFoldersIsACopy();

private:
    // Ptr is the shared pointer type. make builds an object from an id, apply performs one
    // operation, and last reads the objects carried by the hub's latest announcement.
    template <typename Ptr, typename Make, typename Apply, typename Last>
    void runScript(Make make, Apply apply, Last last, const QString &announceSignal);
};

void TestMedialibSelection::initTestCase()
{
    StoreFixture::setApplicationNames();
}

void TestMedialibSelection::scripts_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("announced");

    QTest::newRow("add twice announces once") << QStringList{"add A", "add A"}
                                              << QStringList{"A"};
    QTest::newRow("another object with the same id is another member")
        << QStringList{"add A", "add A2"} << QStringList{"A", "A,A2"};
    QTest::newRow("remove by another object with the same id does nothing")
        << QStringList{"add A", "remove A2"} << QStringList{"A"};
    QTest::newRow("remove an unselected object does nothing")
        << QStringList{"add A", "remove B"} << QStringList{"A"};
    QTest::newRow("setting an equal list does nothing")
        << QStringList{"set A,B", "set A,B"} << QStringList{"A,B"};
    QTest::newRow("setting another order announces it")
        << QStringList{"set A,B", "set B,A"} << QStringList{"A,B", "B,A"};
    QTest::newRow("equal ids are not equal objects")
        << QStringList{"set A,B", "set A2,B"} << QStringList{"A,B", "A2,B"};
    QTest::newRow("duplicates kept; removal takes the first only")
        << QStringList{"set A,B,A", "remove A", "remove A", "remove A"}
        << QStringList{"A,B,A", "B,A", "B"};
    QTest::newRow("setting an empty list announces an empty selection")
        << QStringList{"add A", "set "} << QStringList{"A", ""};
    QTest::newRow("empty on empty does nothing") << QStringList{"set "} << QStringList{};
    QTest::newRow("add after set appends")
        << QStringList{"set B", "add A", "remove B"} << QStringList{"B", "B,A", "A"};
}

template <typename Ptr, typename Make, typename Apply, typename Last>
void TestMedialibSelection::runScript(Make make, Apply apply, Last last,
                                      const QString &announceSignal)
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, announced);
    QMap<QString, Ptr> objects;
    QMap<void *, QString> names;
    // name.left(1) gives "A2" the id "A", so A and A2 are distinct objects with equal ids.
    for (const QString &name : QStringList{"A", "A2", "B"}) {
        Ptr object = make(name.left(1));
        objects.insert(name, object);
        // The reverse map is keyed by raw pointer, so A and A2 stay apart even though their ids
        // are equal.
        names.insert(object.data(), name);
    }
    // The selectors are singletons shared by every row, so the selection is cleared before the
    // HubRecorder exists; any announcement from this reset goes unrecorded.
    apply(QStringLiteral("set"), QList<Ptr>()); // start from an empty selection
    HubRecorder hub;
    for (const QString &step : script) {
        const QString op = step.section(' ', 0, 0);
        const QString arg = step.section(' ', 1);
        QList<Ptr> list;
        // SkipEmptyParts turns "set " into an empty list. QMap::value gives a null pointer for a
        // name that is not in the map.
        for (const QString &name : arg.split(',', Qt::SkipEmptyParts))
            list.append(objects.value(name));
        apply(op, list);
    }
    for (const QString &event : hub.events)
        QVERIFY2(event.startsWith(announceSignal + ' '), qPrintable(event));
    QCOMPARE(hub.events.size(), announced.size());
    // The last announcement carries the selected objects themselves.
    if (!announced.isEmpty()) {
        QStringList lastNames;
        // The names come from pointer identity, not from ids. This is what lets the row "equal ids
        // are not equal objects" expect "A2,B" rather than "A,B".
        for (const Ptr &p : last(hub))
            lastNames.append(names.value(p.data()));
        QCOMPARE(lastNames.join(','), announced.last());
    }
    // Every announcement names the ids in selection order.
    for (int i = 0; i < announced.size(); ++i) {
        QStringList ids;
        for (const QString &name : announced.at(i).split(',', Qt::SkipEmptyParts))
            ids.append(objects.value(name)->id());
        // Each event is the signal name followed by the bracketed ids. For example, "A,B" is
        // expected as "folderSelectChanged [A,B]", and an empty selection as "folderSelectChanged
        // []".
        QCOMPARE(hub.events.at(i), announceSignal + " [" + ids.join(',') + "]");
    }
}

void TestMedialibSelection::folderSelection()
{
    FolderSelector *selector = FolderSelector::instance();
    runScript<IFolderPtr>(
        [](const QString &id) {
            Folder *folder = new Folder(0);
            folder->fromMap({{"folderId", id}, {"folderName", id}});
            return IFolderPtr(folder);
        },
        [selector](const QString &op, const IFolderPtrList &list) {
            // For add and remove, list.value(0) passes a null pointer when the script names no
            // object.
            if (op == "set")
                selector->setSelectedFolders(list);
            else if (op == "add")
                selector->addSelectedFolder(list.value(0));
            else if (op == "remove")
                selector->removeSelectedFolder(list.value(0));
        },
        [](const HubRecorder &hub) { return hub.lastFolders; },
        QStringLiteral("folderSelectChanged"));
}

void TestMedialibSelection::resourceSelection()
{
    ResourceSelector *selector = ResourceSelector::instance();
    runScript<IResourcePtr>(
        [](const QString &id) {
            Resource *resource = new Resource;
            resource->fromMap({{"resourceId", id}, {"resourcePath", "/m/" + id + ".mp4"}});
            return IResourcePtr(resource);
        },
        [selector](const QString &op, const IResourcePtrList &list) {
            if (op == "set")
                selector->setSelectedResources(list);
            else if (op == "add")
                selector->addSelectedResource(list.value(0));
            else if (op == "remove")
                selector->removeSelectedResource(list.value(0));
        },
        [](const HubRecorder &hub) { return hub.lastResources; },
        QStringLiteral("resSelectChanged"));
}

void TestMedialibSelection::selectedFoldersIsACopy()
{
    FolderSelector *selector = FolderSelector::instance();
    IFolderPtr folder(new Folder(1));
    selector->setSelectedFolders({folder});
    IFolderPtrList copy = selector->selectedFolders();
    // Clearing the returned list must leave the selector's own list at one entry, still the same
    // object.
    copy.clear();
    QCOMPARE(selector->selectedFolders().size(), 1);
    QCOMPARE(selector->selectedFolders().first().data(), folder.data());
    // The selection is emptied again so that later tests do not start with this folder selected.
    selector->setSelectedFolders({});
}

QTEST_MAIN(TestMedialibSelection)
#include "tst_medialib_selection.moc"
