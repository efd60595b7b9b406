#pragma once

#include "medialib/store/ilabel.h"

#include <QObject>

// The rows of "labelManager".
class ILabelManager : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ILabelPtr addLabel(const QString &name, QString &error) = 0;
    virtual bool removeLabel(const QString &labelId, QString &error) = 0;
    virtual int labelCount() = 0;
    // Never null: an id or position that no row holds gives a label with a
    // fresh id and an empty name.
    virtual ILabelPtr labelById(const QString &labelId) = 0;
    virtual ILabelPtr labelAt(int row) = 0;
    virtual ILabelPtrList allLabels() = 0;
    virtual ILabelPtrList labelsByName(const QString &name) = 0;
    virtual ILabelPtrList labelsNameContains(const QString &text) = 0;
    virtual ILabelPtrList labelsNameStartsWith(const QString &text) = 0;
    virtual bool createTableIfMissing(QString &error) = 0;
};
