#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include "account/ui/lucardgrid.h"

class LuStart;
class QLabel;
class QTextBrowser;

// One row of featured-operator cards.
class LuPanelContentItem : public LuCardRow
{
    Q_OBJECT
public:
    explicit LuPanelContentItem(QWidget *parent = nullptr);
};

// The card of one featured operator: name, region and position; the picture,
// number and description are kept but not shown.
class LuStarItem : public QFrame
{
    Q_OBJECT
public:
    LuStarItem(LuStart *star, bool local, QWidget *parent = nullptr);
    void updateContent();

private:
    QLabel *label = nullptr;
    QLabel *labelName = nullptr;
    QLabel *labelAddr = nullptr;
    QLabel *labelProfession = nullptr;
    QLabel *labelNumber = nullptr;
    QFrame *line = nullptr;
    QTextBrowser *textBrowserDes = nullptr;
    QString name, profession, address, number, description;
};

// The featured operators announced by the account manager, as a card grid
// of 200 x 100 cards.
class LuPanelStarList : public LuCardGrid
{
    Q_OBJECT
public:
    explicit LuPanelStarList(QWidget *parent = nullptr);
    QList<LuStart *> starList() const { return stars; }

public slots:
    void addStar(LuStart *star, bool local);

protected:
    LuCardRow *createRow() override;
    void forgetRecords() override { stars.clear(); }

private:
    QList<LuStart *> stars;
};
