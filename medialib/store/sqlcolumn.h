#pragma once

#include <QString>

enum SqlColumnConstraint : int {
    SqlColumnConstraintNone = 0,
    SqlColumnConstraintPrimaryKey = 1,
    SqlColumnConstraintUnique = 2
};

// One column of a table as the managers describe it to the command layer.
struct SqlColumn
{
    QString name;
    QString type;
    int constraint = SqlColumnConstraintNone;

    SqlColumn() = default;
    SqlColumn(const QString &columnName, const QString &columnType, int columnConstraint)
        : name(columnName), type(columnType), constraint(columnConstraint)
    {
    }
};
