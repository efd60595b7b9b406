#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The console keyword reference: a search field over a two-column list of
// keywords and their remarks.
class LuMacroCmdlineWidget : public QWidget
{
    Q_OBJECT
public:
    // The remark of column 1 is also kept under this role.
    static constexpr int RemarkRole = Qt::UserRole;

    explicit LuMacroCmdlineWidget(QWidget *parent = nullptr);

    void setKeywords(const QMap<QString, QString> &keywords);
    // Case-insensitive "contains" on keyword or remark; map order is kept.
    void setFilter(const QString &text);

    QLineEdit *searchEdit() const { return m_search; }
    QTreeWidget *tree() const { return m_tree; }

signals:
    void currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);

private:
    void refill();

    QLineEdit *m_search;
    QToolButton *m_searchBtn;
    QTreeWidget *m_tree;
    QMap<QString, QString> m_keywords;
};
