#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include "account/ui/lucardgrid.h"

class LuServerPerson;
class LuElidingLabel;
class QLabel;

// One row of contact cards.
class LuMediaServerContentItem : public LuCardRow
{
    Q_OBJECT
public:
    explicit LuMediaServerContentItem(QWidget *parent = nullptr);
};

// The card of one customer-service contact: picture, name, country, e-mail,
// telephone, WeChat and (outside the Chinese interface) WhatsApp.
class LuServerPersonItem : public QFrame
{
    Q_OBJECT
public:
    LuServerPersonItem(LuServerPerson *person, QWidget *parent = nullptr);
    void updateContent();
    // The picture is being decoded (off the GUI thread).
    bool isLoadingPicture() const { return m_loading > 0; }

private:
    void loadPicture();

    int m_loading = 0;
    QLabel *label = nullptr;
    QLabel *labelName = nullptr;
    QLabel *labelCountry = nullptr;
    QLabel *labelEmail_ = nullptr;
    QLabel *labelNumber_ = nullptr;
    QLabel *labelWeChat_ = nullptr;
    QLabel *labelWhatsApp_ = nullptr;
    LuElidingLabel *m_emailValue = nullptr;
    QString picture, name, telephone, email, wechat, whatsapp, country;
};

// The customer-service page: the contacts of the interface language as a
// grid of 230 x 345 cards. Building it starts the contact load.
class LuMediaServer : public LuCardGrid
{
    Q_OBJECT
public:
    explicit LuMediaServer(QWidget *parent = nullptr);
    QList<LuServerPerson *> personList() const { return persons; }
    bool isEnglish() const { return english; }

public slots:
    void addPerson(LuServerPerson *person);

protected:
    LuCardRow *createRow() override;
    void forgetRecords() override { persons.clear(); }

private:
    QList<LuServerPerson *> persons;
    bool english = false;
};
