#pragma once

#include <QFrame>

class LuStart;
class QTreeWidget;

// The featured operators as a table: region, name, position. Building it
// starts the featured-operator load of the account manager.
class LuStarTreeWidget : public QFrame
{
    Q_OBJECT
public:
    explicit LuStarTreeWidget(QWidget *parent = nullptr);
    QTreeWidget *tree() const { return treeWidget; }

public slots:
    void addStar(LuStart *star, bool local);

private:
    QTreeWidget *treeWidget = nullptr;
};
