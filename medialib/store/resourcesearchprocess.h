#pragma once

#include "medialib/store/ifolder.h"
#include "medialib/store/iresource.h"

#include <QVariant>
#include <QVariantList>

class IExplorer;

// Resource searches, chosen by ResourceSearchType (0 keyword, 1 initial,
// 2 label, 5 all). Each runs one SELECT on the library database, scoped to
// the folder's view: an ordinary folder, all resources, unclassified or the
// dustbin. Rows come back in the database's order.
class ResourceSearchProcess
{
public:
    virtual ~ResourceSearchProcess() = default;
    // The base finds nothing.
    virtual IResourcePtrList searchResources(IExplorer *explorer, IFolderPtr folder,
                                             int searchType, const QVariant &param);

    // The statement selecting the rows visible in the folder, with the
    // values to bind in order. An unknown folder type gives an empty
    // statement.
    static QString folderStatement(const IFolderPtr &folder, QVariantList &values);
    // Runs statement and makes one resource per row; a rejected statement
    // gives an empty list and a debug line.
    static IResourcePtrList runStatement(const QString &statement, const QVariantList &values);
    // The same through Qt's driver alone; runStatement reads an SQLite
    // connection's rows from its handle, with the same results.
    static IResourcePtrList runStatementThroughDriver(const QString &statement,
                                                      const QVariantList &values);
};

// Resources of the folder whose name contains the text (ASCII letters match
// regardless of case, every other character only itself).
class ResourceSearchProcessKeyword : public ResourceSearchProcess
{
public:
    IResourcePtrList searchResources(IExplorer *explorer, IFolderPtr folder, int searchType,
                                     const QVariant &param) override;
};

// Resources of the folder whose name begins with the text.
class ResourceSearchProcessInitial : public ResourceSearchProcess
{
public:
    IResourcePtrList searchResources(IExplorer *explorer, IFolderPtr folder, int searchType,
                                     const QVariant &param) override;
};

// Resources of the folder that carry a label named exactly the text; never
// any in the dustbin.
class ResourceSearchProcessLabel : public ResourceSearchProcess
{
public:
    IResourcePtrList searchResources(IExplorer *explorer, IFolderPtr folder, int searchType,
                                     const QVariant &param) override;
};

// Every resource of the folder.
class ResourceSearchProcessAll : public ResourceSearchProcess
{
public:
    IResourcePtrList searchResources(IExplorer *explorer, IFolderPtr folder, int searchType,
                                     const QVariant &param) override;
};
