/*
 * Plain value holders for two kinds of online record: a featured operator and a customer-service
 * contact. Each keeps its fields as strings with a getter and a setter, stores whatever it is
 * given without checking or conversion, and starts with every field empty.
 */
#pragma once

#include <QObject>
#include <QString>

// One featured operator of the maker's list. The picture is a file name in
// the configuration folder, or a resource path for the compiled-in list.
class LuStart : public QObject
{
    Q_OBJECT
public:
    // Owned by its parent like any QObject; no properties or signals are declared, so the fields
    // are reachable only through these accessors, not through the meta-object system.
    explicit LuStart(QObject *parent = nullptr) : QObject(parent) {}

    QString picture() const { return m_picture; }
    void setPicture(const QString &value) { m_picture = value; }
    QString name() const { return m_name; }
    void setName(const QString &value) { m_name = value; }
    QString profession() const { return m_profession; }
    void setProfession(const QString &value) { m_profession = value; }
    QString address() const { return m_address; }
    void setAddress(const QString &value) { m_address = value; }
    // Kept as text, so leading zeros or a plus sign survive as given.
    QString number() const { return m_number; }
    void setNumber(const QString &value) { m_number = value; }
    QString description() const { return m_description; }
    void setDescription(const QString &value) { m_description = value; }

private:
    QString m_picture;
    QString m_name;
    QString m_profession;
    QString m_address;
    QString m_number;
    QString m_description;
};

// One customer-service contact. The picture is a path that loads directly.
class LuServerPerson : public QObject
{
    Q_OBJECT
public:
    // Same ownership as LuStart: deleted with its parent, and since a QObject cannot be copied,
    // duplicated only field by field.
    explicit LuServerPerson(QObject *parent = nullptr) : QObject(parent) {}

    QString picture() const { return m_picture; }
    void setPicture(const QString &value) { m_picture = value; }
    QString name() const { return m_name; }
    void setName(const QString &value) { m_name = value; }
    // None of the contact fields is required; any of them may stay empty.
    QString telephone() const { return m_telephone; }
    void setTelephone(const QString &value) { m_telephone = value; }
    QString email() const { return m_email; }
    void setEmail(const QString &value) { m_email = value; }
    QString wechat() const { return m_wechat; }
    void setWechat(const QString &value) { m_wechat = value; }
    QString whatsapp() const { return m_whatsapp; }
    void setWhatsapp(const QString &value) { m_whatsapp = value; }
    QString country() const { return m_country; }
    void setCountry(const QString &value) { m_country = value; }
    QString profession() const { return m_profession; }
    void setProfession(const QString &value) { m_profession = value; }

private:
    QString m_picture;
    QString m_name;
    QString m_telephone;
    QString m_email;
    QString m_wechat;
    QString m_whatsapp;
    QString m_country;
    QString m_profession;
};
