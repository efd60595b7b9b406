#pragma once

#include "medialib/store/iresource.h"

#include <QVariant>
#include <QVariantMap>

class QSqlQuery;
class QSqlRecord;

class Resource : public IResource
{
    Q_OBJECT
public:
    // An empty resource, filled by fromMap for rows read back.
    Resource();
    // A new resource for the file at path (nothing is stored).
    explicit Resource(const QString &path);

    QString id() const override;
    bool isAvailable() const override;
    void refresh() override;
    QString featureCode() const override;
    QString name() const override;
    void setName(const QString &name) override;
    void setDelete(bool isDelete) override;
    bool isDelete() const override;
    int type() const override;
    QString path() const override;
    QPixmap thumbnail() const override;
    QString thumbnailPath() const override;
    QSize resolution() const override;
    qint64 fileSize() const override;
    QDateTime addDate() const override;
    QString suffix() const override;

    void fromMap(const QVariantMap &map);

    // The columns of a result row that fromRow reads, by position; -1 for a
    // column the row lacks.
    struct RowLayout
    {
        int columns[8];
        static RowLayout of(const QSqlRecord &record);
        // The same from the result's column names as the database gives them.
        static RowLayout ofNames(const QStringList &names);
    };
    // As fromMap with the map of the query's current row, without making it.
    void fromRow(const QSqlQuery &query, const RowLayout &layout);
    // As fromRow with the row's values already taken out, in RowLayout order
    // (an invalid QVariant for a column the row lacks).
    void fromRowValues(const QVariant (&values)[8]);
    // The stored date text while addDate() has not yet turned it into a
    // date; false once it has, or when the stored value is not text.
    bool storedAddDateText(QString &text) const;
    QVariantMap toMap() const;
    IResourcePtr snapshot() const;

    static int typeFromSuffix(const QString &path);
    // The kind by suffix only, without asking whether the path is a folder.
    static int typeFromSuffixOnly(const QString &path);
    // QFileInfo(path).suffix(), as a part of path.
    static QStringRef suffixOf(const QString &path);

    // The thumbnail file of the media file at path inside thumbnailFolder.
    // Files of one folder whose names agree up to the first dot map to the
    // same file (they have the same thumbnailSource); other files never do.
    static QString thumbnailPathFor(const QString &path, const QString &thumbnailFolder);
    // What decides the thumbnail of path: its folder and base name, followed
    // by "thumbnail.png", normalised.
    static QString thumbnailSource(const QString &path);
    // The thumbnail's file name for a source: the source with ':' removed
    // and separators made '_' where no other source gives that name and it
    // fits the file-name limit; otherwise its end plus a digest of the
    // source, ending in ".thumbnail.png".
    static QString thumbnailName(const QString &source);
    // The name earlier versions gave every source: ':' removed, separators
    // made '_' (thumbnailName keeps it where it is unambiguous and fits).
    static QString flatThumbnailName(const QString &source);

private:
    // Fills the fields from value(column), column an index into kRowKeys.
    template <typename Value>
    void assign(Value value);

    bool m_available = false;
    QString m_name;
    QString m_featureCode;
    QString m_path;
    int m_type = 0;
    QString m_id;
    mutable QDateTime m_addDate;
    // The stored value until addDate() first needs it as a date.
    mutable QVariant m_addDateRaw;
    QSize m_resolution;
    bool m_isDelete = false;
};
