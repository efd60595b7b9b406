#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QStyledItemDelegate>

class LuMacroline;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QTextEdit;

// The in-cell editors of the line table: a completing command editor for the
// command (column 1) and the remark (column 3), a yes/no combo for the skip
// flag (column 4). Values go through the line's setters; the line is read
// from column 0's user data of the same row.
class LuMacroInfoDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LuMacroInfoDelegate(const QStringList &keywords, QObject *parent = nullptr);

    // A command is one console line: line breaks become blanks.
    static QString oneLine(const QString &text);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    // Tab commits a text cell too (a text edit would otherwise keep it).
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QStringList m_keywords;
};

// The mode of one or more lines: Go (-1), Follow (0) or a delay in seconds.
class LuMacrolineDelayEditDialog : public QDialog
{
    Q_OBJECT
public:
    LuMacrolineDelayEditDialog(const QList<LuMacroline *> &lines, QWidget *parent = nullptr);

    QComboBox *typeCombo() const { return m_type; }
    QDoubleSpinBox *valueBox() const { return m_value; }

public slots:
    void onAccept();
    void onReject();
    void onModeChanged(int index);

private:
    void showDelay(double delay);

    QList<LuMacroline *> m_lines;
    QComboBox *m_type;
    QDoubleSpinBox *m_value;
    double m_shownDelay = 0.0;
    bool m_valueEdited = false;
};

// The skip flag of one or more lines.
class LuMacrolineDisableEditDialog : public QDialog
{
    Q_OBJECT
public:
    LuMacrolineDisableEditDialog(const QList<LuMacroline *> &lines, QWidget *parent = nullptr);

    QComboBox *combo() const { return m_combo; }

public slots:
    void onAccept();

private:
    QList<LuMacroline *> m_lines;
    QComboBox *m_combo;
};

// The remark of one or more lines (the table edits remarks in the cell).
class LuMacrolineInfoEditDialog : public QDialog
{
    Q_OBJECT
public:
    LuMacrolineInfoEditDialog(const QList<LuMacroline *> &lines, QWidget *parent = nullptr);

    QLineEdit *infoEdit() const { return m_edit; }

public slots:
    void onAccept();
    void onReject();

private:
    QList<LuMacroline *> m_lines;
    QLineEdit *m_edit;
};

// The command of one or more lines (the table edits commands in the cell).
class LuMacrolineTextEditDialog : public QDialog
{
    Q_OBJECT
public:
    LuMacrolineTextEditDialog(const QList<LuMacroline *> &lines, QWidget *parent = nullptr);

    QTextEdit *textEdit() const { return m_edit; }

public slots:
    void onAccept();
    void onReject();

private:
    QList<LuMacroline *> m_lines;
    QTextEdit *m_edit;
};
