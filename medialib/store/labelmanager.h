/*
 * Declares the label table manager: the ILabelManager operations implemented over
 * NamedEntityManager, the factory that turns a row into a renamable label, and one shared
 * name-pattern search behind the contains and starts-with queries.
 */
#pragma once

#include "medialib/store/ilabelmanager.h"
#include "medialib/store/namedentitymanager.h"

class LabelManager : public NamedEntityManager<ILabelManager, ILabelPtr>
{
    Q_OBJECT
public:
    LabelManager();

    ILabelPtr addLabel(const QString &name, QString &error) override;
    bool removeLabel(const QString &labelId, QString &error) override;
    int labelCount() override;
    ILabelPtr labelById(const QString &labelId) override;
    ILabelPtr labelAt(int row) override;
    ILabelPtrList allLabels() override;
    ILabelPtrList labelsByName(const QString &name) override;
    ILabelPtrList labelsNameContains(const QString &text) override;
    ILabelPtrList labelsNameStartsWith(const QString &text) override;

    // A label built from a row; it knows the label table, so it can be renamed.
    ILabelPtr labelFromRow(const QVariantMap &row) const;

protected:
    // The hook the base template calls to turn rows into labels, for example when announcing a
    // removed one; it goes through labelFromRow.
    ILabelPtr fromRow(const QVariantMap &row) const override;

private:
    // startsWith picks the starts-with pattern; false picks contains.
    ILabelPtrList labelsNameLike(const QString &text, bool startsWith);
    ILabelPtr labelOf(const QString &name, const QVariantMap &row) const;
};
