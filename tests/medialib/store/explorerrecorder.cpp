/*
 * Records each IExplorer signal, in order of arrival, as one text line: the signal name, a space,
 * then its arguments. Store tests can then compare the exact sequence of notifications. The
 * relation signals also keep the relation lists they carried. names() drops the arguments, and
 * clear() resets the lines and both lists so that later checks see only new events. Every
 * connection uses the recorder as its context, so recording stops when the recorder is destroyed.
 */
#include "explorerrecorder.h"
#include "storefixture.h"

using StoreFixture::ids;
using StoreFixture::relationIds;

ExplorerRecorder::ExplorerRecorder(IExplorer *explorer, QObject *parent)
    : QObject(parent)
{
    // Joins the name and the arguments with a single space. dbReplace has no arguments, so its
    // line is "dbReplace " with a trailing space.
    auto add = [this](const char *name, const QString &args) {
        events.append(QLatin1String(name) + QLatin1Char(' ') + args);
    };
    connect(explorer, &IExplorer::dbReplace, this, [=] { add("dbReplace", QString()); });
    connect(explorer, &IExplorer::resourceAdd, this,
            [=](IResourcePtrList l) { add("resourceAdd", ids(l)); });
    connect(explorer, &IExplorer::resourceRemove, this,
            [=](IResourcePtrList l) { add("resourceRemove", ids(l)); });
    connect(explorer, &IExplorer::resourceNameChanged, this,
            [=](IResourcePtr r, QString n) { add("resourceNameChanged", r->id() + ' ' + n); });
    connect(explorer, &IExplorer::resourceAvailableChanged, this, [=](IResourcePtr r, bool b) {
        add("resourceAvailableChanged", r->id() + ' ' + QString::number(b));
    });
    connect(explorer, &IExplorer::resourceDeleteStateChanged, this, [=](IResourcePtr r, bool b) {
        add("resourceDeleteStateChanged", r->id() + ' ' + QString::number(b));
    });
    connect(explorer, &IExplorer::resourceToDustbin, this,
            [=](IResourcePtrList l) { add("resourceToDustbin", ids(l)); });
    connect(explorer, &IExplorer::resourceFromDustbin, this,
            [=](IResourcePtrList l) { add("resourceFromDustbin", ids(l)); });
    connect(explorer, &IExplorer::labelAdd, this,
            [=](ILabelPtrList l) { add("labelAdd", ids(l)); });
    connect(explorer, &IExplorer::labelRemove, this,
            [=](ILabelPtrList l) { add("labelRemove", ids(l)); });
    connect(explorer, &IExplorer::labelNameChanged, this,
            [=](ILabelPtr l, QString n) { add("labelNameChanged", l->id() + ' ' + n); });
    // Both the add and remove signals append to the same list, so the list itself does not say
    // which signal brought a relation; the event lines do.
    connect(explorer, &IExplorer::resLabelRelationAdd, this, [=](IResLabelRelationPtrList l) {
        labelRelations.append(l);
        add("resLabelRelationAdd", relationIds(l));
    });
    connect(explorer, &IExplorer::resLabelRelationRemove, this, [=](IResLabelRelationPtrList l) {
        labelRelations.append(l);
        add("resLabelRelationRemove", relationIds(l));
    });
    connect(explorer, &IExplorer::folderAdd, this,
            [=](IFolderPtrList l) { add("folderAdd", ids(l)); });
    connect(explorer, &IExplorer::folderRemove, this,
            [=](IFolderPtrList l) { add("folderRemove", ids(l)); });
    connect(explorer, &IExplorer::folderNameChanged, this,
            [=](IFolderPtr f, QString n) { add("folderNameChanged", f->id() + ' ' + n); });
    connect(explorer, &IExplorer::resFolderRelationAdd, this, [=](IResFolderRelationPtrList l) {
        folderRelations.append(l);
        add("resFolderRelationAdd", relationIds(l));
    });
    connect(explorer, &IExplorer::resFolderRelationRemove, this,
            [=](IResFolderRelationPtrList l) {
                folderRelations.append(l);
                add("resFolderRelationRemove", relationIds(l));
            });
    connect(explorer, &IExplorer::resSelectChanged, this,
            [=](IResourcePtrList l) { add("resSelectChanged", ids(l)); });
    connect(explorer, &IExplorer::folderSelectChanged, this,
            [=](IFolderPtrList l) { add("folderSelectChanged", ids(l)); });
    // The progress counts are written in decimal.
    connect(explorer, &IExplorer::resourceAddBegin, this,
            [=](qulonglong n) { add("resourceAddBegin", QString::number(n)); });
    connect(explorer, &IExplorer::resourceAdding, this,
            [=](qulonglong n) { add("resourceAdding", QString::number(n)); });
    connect(explorer, &IExplorer::resourceAddFinished, this,
            [=](qulonglong n) { add("resourceAddFinished", QString::number(n)); });
}

// Keeps only the text before the first space of each line, for example "folderAdd" from "folderAdd
// f1".
QStringList ExplorerRecorder::names() const
{
    QStringList result;
    for (const QString &event : events)
        result.append(event.section(QLatin1Char(' '), 0, 0));
    return result;
}

// Resets both relation lists along with the events, so a later check sees only what came after the
// call.
void ExplorerRecorder::clear()
{
    events.clear();
    folderRelations.clear();
    labelRelations.clear();
}
