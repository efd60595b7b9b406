/*
 * Builds the featured-operator cards and the grid that collects them from the account manager's
 * signals. Each starAdded signal creates one LuStarItem, which copies the star's text fields and
 * shows name, address and profession. The picture label, number, divider line and description are
 * hidden. featuredOperatorsReplaced empties the grid before a late list's stars arrive.
 */
#include "account/ui/lupanelstarlist.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "account/core/onlinerecords.h"
#include "account/ui/luregisterloginmanager.h"

namespace {
// Applies to every QLabel and QTextBrowser inside a card.
const char kCardSheet[] = "QLabel,QTextBrowser{font-size: 12px;font-family: 'Microsoft YaHei';color:black;}";

// Server text is shown as it is, never read as markup.
QLabel *plainLabel(QWidget *parent, const QString &name)
{
    // The placeholder text is overwritten by updateContent.
    auto *label = new QLabel(QStringLiteral("TextLabel"), parent);
    label->setObjectName(name);
    // Plain text, so a server value such as "<b>x</b>" shows its tags literally.
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

LuPanelContentItem::LuPanelContentItem(QWidget *parent)
    : LuCardRow(QStringLiteral("LuPanelContentItem"), parent)
{
    setWindowTitle(tr("LuPanelContentItem"));
}

LuStarItem::LuStarItem(LuStart *star, bool local, QWidget *parent)
    : QFrame(parent)
{
    Q_UNUSED(local)
    setObjectName(QStringLiteral("LuStarItem"));
    resize(292, 262);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    label = plainLabel(this, QStringLiteral("label"));
    label->setScaledContents(true);
    verticalLayout->addWidget(label);
    auto *frame_2 = new QFrame(this);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setFrameShape(QFrame::StyledPanel);
    frame_2->setFrameShadow(QFrame::Raised);
    auto *gridLayout_2 = new QGridLayout(frame_2);
    gridLayout_2->setSpacing(5);
    gridLayout_2->setContentsMargins(2, 2, 2, 2);
    auto *gridLayout = new QGridLayout;
    gridLayout->setSpacing(6);
    labelName = plainLabel(frame_2, QStringLiteral("labelName"));
    labelAddr = plainLabel(frame_2, QStringLiteral("labelAddr"));
    labelProfession = plainLabel(frame_2, QStringLiteral("labelProfession"));
    labelNumber = plainLabel(frame_2, QStringLiteral("labelNumber"));
    int row = 0;
    // Rows 0 to 3, each with an expanding spacer in column 1 that keeps the text at the left.
    for (QLabel *l : {labelName, labelAddr, labelProfession, labelNumber}) {
        gridLayout->addWidget(l, row, 0);
        gridLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), row, 1);
        ++row;
    }
    gridLayout_2->addLayout(gridLayout, 0, 0);
    verticalLayout->addWidget(frame_2);
    line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);
    textBrowserDes = new QTextBrowser(this);
    textBrowserDes->setObjectName(QStringLiteral("textBrowserDes"));
    textBrowserDes->setFrameShape(QFrame::NoFrame);
    // Links in the description are not followed on click.
    textBrowserDes->setOpenLinks(false);
    verticalLayout->addWidget(textBrowserDes);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout->setStretch(4, 1);

    // The card shows no picture, whatever `local` says.
    label->hide();
    name = star->name();
    profession = star->profession();
    address = star->address();
    number = star->number();
    description = star->description();
    setStyleSheet(QLatin1String(kCardSheet));
    updateContent();
}

// Hides the description, line and number on every call, so calling it again cannot make them
// visible.
void LuStarItem::updateContent()
{
    labelName->setText(name);
    labelAddr->setText(address);
    labelProfession->setText(profession);
    labelNumber->setText(number);
    textBrowserDes->setPlainText(description);
    textBrowserDes->hide();
    line->hide();
    labelNumber->hide();
    update();
}

LuPanelStarList::LuPanelStarList(QWidget *parent)
    : LuCardGrid(QStringLiteral("LuPanelStarList"), 200, QSize(200, 100), parent)
{
    setWindowTitle(tr("LuPanelStarList"));
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    // Stars announced by the manager become cards in arrival order.
    connect(manager, &LuRegisterLoginManager::starAdded, this, &LuPanelStarList::addStar);
    connect(manager, &LuRegisterLoginManager::featuredOperatorsReplaced, this, &LuPanelStarList::clearCards);
}

LuCardRow *LuPanelStarList::createRow()
{
    return new LuPanelContentItem(cardParent());
}

// A null star is dropped. Kept stars are forgotten through forgetRecords.
void LuPanelStarList::addStar(LuStart *star, bool local)
{
    if (!star)
        return;
    stars.append(star);
    addCard(new LuStarItem(star, local, cardParent()));
}
