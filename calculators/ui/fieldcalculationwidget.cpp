/*
 * Builds a static form: a fixed-size list of ten numbered problem captions on the left, caption
 * and formula rows above a ruled calculation panel in the middle, and a fixed-size sketch caption
 * on the right. No signal is connected, the two line edits are never read, and the result label
 * keeps its initial text. The two local helpers make labels and sunken rules with object names, so
 * each widget can still be found by name. The rules are numbered by a counter in the constructor.
 */
#include "calculators/ui/fieldcalculationwidget.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// The label is owned by parent. The object name given here is what findChild and style-sheet id
// selectors match.
QLabel *named(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// When n is 1 the rule gets the bare name "line"; any other n gets the suffix. A counter that
// starts at 1 therefore yields line, line_2, line_3 and so on, and never line_1.
QFrame *rule(QWidget *parent, int n, QFrame::Shape shape)
{
    auto *l = new QFrame(parent);
    l->setObjectName(n == 1 ? QStringLiteral("line") : QStringLiteral("line_%1").arg(n));
    l->setFrameShape(shape);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

} // namespace

FieldCalculationWidget::FieldCalculationWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("FieldCalculationWidget"));
    resize(654, 300);

    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("listWidget"));
    list->setFixedSize(201, 201);
    // Sorting is switched off while the items are added and put back afterwards. This way the
    // captions stay in their numbered order 1 to 10, whatever sorting state the list had.
    const bool sorting = list->isSortingEnabled();
    list->setSortingEnabled(false);
    list->addItems({tr("1.已知半径R和角度n，求弧长L."), tr("2.已知半径R和弧长L，求角度n."),
                    tr("3.已知半径L和角度n，求弧长R."), tr("4.已知半径R和角度n，求弦长C."),
                    tr("5.已知半径R和弦长C，求角度n."), tr("6.已知弦长C和角度n，求半径R."),
                    tr("7.已知弦长C和弧高H，求半径R."), tr("8.已知半径R和弦长C，求弧高H."),
                    tr("9.已知半径R和弧高H，求弦长C."), tr("10.已知高度AD和顶角A,求底边BC.")});
    list->setSortingEnabled(sorting);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(named(this, "label", tr("项目：")));
    titleRow->addWidget(named(this, "label_2", tr("已知半径R和角度n，求弧长L.")), 1);
    auto *formulaRow = new QHBoxLayout;
    formulaRow->addWidget(named(this, "label_3", tr("公式：")));
    formulaRow->addWidget(named(this, "label_4", QStringLiteral("L=n*3.14*r/180")), 1);

    auto *group = new QGroupBox(tr("计算面板"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto *g = new QGridLayout(group);
    // n counts the rules in creation order. Eight are made, named line and then line_2 through
    // line_8.
    int n = 1;
    // Rows 0, 2, 4, 6 and 7 hold full-width horizontal rules across the five columns. Column 1
    // holds one vertical rule spanning rows 1 to 5, between the result column 0 and the input
    // columns 2 to 4. Short vertical rules in column 3 split the input columns.
    g->addWidget(rule(group, n++, QFrame::HLine), 0, 0, 1, 5);
    g->addWidget(named(group, "label_6", tr("结果")), 1, 0, Qt::AlignCenter);
    g->addWidget(rule(group, n++, QFrame::VLine), 1, 1, 5, 1);
    g->addWidget(named(group, "label_7", tr("请输入")), 1, 2, 1, 3, Qt::AlignCenter);
    g->addWidget(rule(group, n++, QFrame::HLine), 2, 0, 1, 5);
    g->addWidget(named(group, "label_para1", QStringLiteral("L")), 3, 0, Qt::AlignCenter);
    g->addWidget(named(group, "label_para2", QStringLiteral("n")), 3, 2, Qt::AlignCenter);
    g->addWidget(rule(group, n++, QFrame::VLine), 3, 3);
    g->addWidget(named(group, "label_para3", QStringLiteral("R")), 3, 4, Qt::AlignCenter);
    g->addWidget(rule(group, n++, QFrame::HLine), 4, 0, 1, 5);
    // The initial result text; nothing in this file changes it.
    g->addWidget(named(group, "label_11", QStringLiteral("0.0")), 5, 0, Qt::AlignCenter);
    auto *para1 = new QLineEdit(group);
    para1->setObjectName(QStringLiteral("lineEdit_para1"));
    auto *para2 = new QLineEdit(group);
    para2->setObjectName(QStringLiteral("lineEdit_para2"));
    g->addWidget(para1, 5, 2);
    g->addWidget(rule(group, n++, QFrame::VLine), 5, 3);
    g->addWidget(para2, 5, 4);
    g->addWidget(rule(group, n++, QFrame::HLine), 6, 0, 1, 5);
    g->addWidget(rule(group, n++, QFrame::HLine), 7, 0, 1, 5);

    // The sketch area is a 131 by 131 label that shows only its caption, anchored top-left.
    auto *sketch = named(this, "label_5", tr("示意图："));
    sketch->setFixedSize(131, 131);
    sketch->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *middle = new QVBoxLayout;
    middle->addLayout(titleRow);
    middle->addLayout(formulaRow);
    middle->addWidget(group, 1);

    auto *top = new QHBoxLayout(this);
    top->addWidget(list, 0, Qt::AlignTop);
    top->addLayout(middle, 1);
    top->addWidget(sketch, 0, Qt::AlignTop);
}
