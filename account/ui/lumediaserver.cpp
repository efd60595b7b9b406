/*
 * Builds the customer-service contact page on top of LuCardGrid. LuMediaServer asks the shared
 * LuRegisterLoginManager for the contacts and turns each mediaServerPersonAdded signal into a
 * LuServerPersonItem card, while serviceContactsReplaced empties the grid. Each card copies the
 * contact's fields once, shows them as plain text, and decodes its picture with
 * SafePicture::decode on a pool thread, setting it on the label when the future finishes.
 * LuElidingLabel shows the e-mail value elided in the middle and elides it again whenever its
 * size, font or style changes.
 */
#include "account/ui/lumediaserver.h"

#include <QEvent>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "account/core/onlinerecords.h"
#include "account/core/safepicture.h"
#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"
#include "platform/crashdump/crashdump.h"

// A value that may be wider than the card (an address beside the English
// captions): shown elided in the middle, whole in its tool tip.
class LuElidingLabel : public QLabel
{
public:
    // Plain text keeps a value such as an e-mail address from being read as rich text.
    explicit LuElidingLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    // The whole text is kept and shown as the tool tip; only the elided form is displayed.
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        elide();
    }
    // A minimum width of 0 lets the grid column shrink below the text's width, and eliding fills
    // whatever width is left. The height hint is kept.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            elide();
    }

private:
    void elide()
    {
        // The text is elided to the width of the contents rectangle. Comparing first avoids
        // calling setText, and the relayout that follows it, when nothing has changed.
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, contentsRect().width());
        if (shown != text())
            setText(shown);
    }
    QString m_full;
};

namespace {
// This sheet is applied to each card, setting the font and colour of its labels and text browsers.
const char kCardSheet[] = "QLabel,QTextBrowser{font-size: 12px;font-family: 'Microsoft YaHei';color:black;}";

QLabel *namedLabel(QWidget *parent, const QString &name, const QString &text, bool plain)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Captions pass false and keep Qt's automatic text format; every contact value uses plain
    // text.
    if (plain)
        label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

LuMediaServerContentItem::LuMediaServerContentItem(QWidget *parent)
    : LuCardRow(QStringLiteral("LuMediaServerContentItem"), parent)
{
    setWindowTitle(tr("LuPanelContentItem"));
}

LuServerPersonItem::LuServerPersonItem(LuServerPerson *person, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("LuServerPersonItem"));
    resize(348, 376);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(11, 11, 0, 11);
    label = namedLabel(this, QStringLiteral("label"), QString(), true);
    label->setScaledContents(true);
    // The picture label is fixed at 200 by 153, the same size the pool thread scales to, so scaled
    // contents never stretch the image.
    label->setFixedSize(200, 153);
    verticalLayout->addWidget(label);
    auto *frame_2 = new QFrame(this);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setFrameShape(QFrame::StyledPanel);
    frame_2->setFrameShadow(QFrame::Raised);
    auto *verticalLayout_2 = new QVBoxLayout(frame_2);
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(11, 11, 11, 11);
    auto *gridLayout = new QGridLayout;
    gridLayout->setSpacing(6);
    labelName = namedLabel(frame_2, QStringLiteral("labelName"), tr("名字"), true);
    labelName->setAlignment(Qt::AlignCenter);
    labelName->setMinimumHeight(20);
    gridLayout->addWidget(labelName, 0, 0, 1, 2);
    QLabel *gap = namedLabel(frame_2, QStringLiteral("label_3"), QString(), true);
    gap->setMinimumHeight(10);
    gridLayout->addWidget(gap, 1, 0, 1, 2);
    labelCountry = namedLabel(frame_2, QStringLiteral("labelCountry"), QString(), true);
    // The e-mail value is an eliding label. labelEmail_ and m_emailValue point at the same widget,
    // and m_emailValue keeps the type needed for setFullText.
    m_emailValue = new LuElidingLabel(frame_2);
    m_emailValue->setObjectName(QStringLiteral("labelEmail_"));
    labelEmail_ = m_emailValue;
    labelNumber_ = namedLabel(frame_2, QStringLiteral("labelNumber_"), QString(), true);
    labelWeChat_ = namedLabel(frame_2, QStringLiteral("labelWeChat_"), QString(), true);
    labelWhatsApp_ = namedLabel(frame_2, QStringLiteral("labelWhatsApp_"), QString(), true);
    QLabel *captions[] = {namedLabel(frame_2, QStringLiteral("label_2"), tr("国家"), false),
                          namedLabel(frame_2, QStringLiteral("labelEmail"), tr("邮箱"), false),
                          namedLabel(frame_2, QStringLiteral("labelNumber"), tr("电话"), false),
                          namedLabel(frame_2, QStringLiteral("labelWeChat"), tr("微信号"), false),
                          namedLabel(frame_2, QStringLiteral("labelWhatsApp"), tr("WhatsApp"), false)};
    QLabel *values[] = {labelCountry, labelEmail_, labelNumber_, labelWeChat_, labelWhatsApp_};
    // Grid rows 2 to 6 pair caption i with value i, after row 0 (the name) and row 1 (a 10 px
    // gap).
    for (int i = 0; i < 5; ++i) {
        captions[i]->setMinimumHeight(20);
        // The country value gets no minimum height; the other values get 20 px like the captions.
        if (values[i] != labelCountry)
            values[i]->setMinimumHeight(20);
        gridLayout->addWidget(captions[i], i + 2, 0);
        gridLayout->addWidget(values[i], i + 2, 1);
    }
    // The values take what the captions leave.
    gridLayout->setColumnStretch(1, 1);
    verticalLayout_2->addLayout(gridLayout);
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout->addWidget(frame_2);

    // The Chinese interface hides the WhatsApp caption and value; the field is still copied and
    // set.
    if (DecodeOperator::instance()->isChinese()) {
        captions[4]->hide();
        labelWhatsApp_->hide();
    }
    // The fields are copied once, and updateContent works from these copies rather than from
    // person.
    picture = person->picture();
    name = person->name();
    telephone = person->telephone();
    email = person->email();
    wechat = person->wechat();
    whatsapp = person->whatsapp();
    country = person->country();
    setStyleSheet(QLatin1String(kCardSheet));
    updateContent();
}

void LuServerPersonItem::updateContent()
{
    loadPicture();
    labelName->setText(name);
    m_emailValue->setFullText(email);
    labelNumber_->setText(telephone);
    labelWeChat_->setText(wechat);
    labelWhatsApp_->setText(whatsapp);
    labelCountry->setText(country);
    update();
}

void LuServerPersonItem::loadPicture()
{
    // The picture comes from the server: its size is checked before it is
    // decoded, and decoding and scaling run on a pool thread. The card shows
    // its texts at once and the picture when it is ready.
    label->setPixmap(QPixmap());
    // The path is copied into the task so the pool thread never reads the card's members.
    const QString path = picture;
    auto *watcher = new QFutureWatcher<QImage>(this);
    // m_loading counts pictures in flight; the finished handler lowers it again.
    ++m_loading;
    // The watcher is a child of the card, so deleting the card also deletes the watcher, and the
    // handler then never touches the label.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher]() {
        --m_loading;
        const QImage image = watcher->result();
        // A null image leaves the label empty, so the contact is still shown, just without a
        // picture.
        label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([path]() {
        // This runs on the pool thread itself, before the decoding starts.
        installThreadCrashStack();
        const QImage image = SafePicture::decode(path);
        // The image is scaled to exactly 200 by 153, ignoring its aspect ratio, to match the fixed
        // label.
        return image.isNull() ? image : image.scaled(200, 153, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }));
}

LuMediaServer::LuMediaServer(QWidget *parent)
    : LuCardGrid(QStringLiteral("LuMediaServer"), 230, QSize(230, 345), parent)
{
    english = !DecodeOperator::instance()->isChinese();
    setWindowTitle(tr("LuPanelStarList"));
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    // The connections are made before the contacts are requested, so no signal caused by that
    // request is missed.
    connect(manager, &LuRegisterLoginManager::mediaServerPersonAdded, this, &LuMediaServer::addPerson);
    // A replaced contact list removes every row and card and ends in forgetRecords.
    connect(manager, &LuRegisterLoginManager::serviceContactsReplaced, this, &LuMediaServer::clearCards);
    // A failed contact picture no longer empties the page: the contact is
    // announced all the same, without its picture, and the earlier cards stay.
    manager->loadCustomerServiceContacts(english);
}

LuCardRow *LuMediaServer::createRow()
{
    // Rows are created under the scroll contents, next to the cards.
    return new LuMediaServerContentItem(cardParent());
}

void LuMediaServer::addPerson(LuServerPerson *person)
{
    // A null contact is ignored, and no card is added.
    if (!person)
        return;
    // persons keeps each contact in arrival order, next to the card built from it.
    persons.append(person);
    addCard(new LuServerPersonItem(person, cardParent()));
}
