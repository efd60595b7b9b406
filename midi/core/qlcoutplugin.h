/*
 * Declares the abstract interface of an output plug-in: numbered outputs are opened, written as
 * raw byte arrays through writeData and closed. Subclasses must implement every slot.
 */
#pragma once

#include <QObject>
#include <QStringList>

// An output plug-in: a set of numbered outputs.
class QLCOutPlugin : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void init() = 0;
    virtual QString name() = 0;
    virtual void open(uint output) = 0;
    virtual void close(uint output) = 0;
    virtual QStringList outputs() = 0;
    virtual void configure() = 0;
    virtual QString infoText(uint output) = 0;
    virtual void writeData(uint output, const QByteArray &data) = 0;
    virtual bool canConfigure() = 0;

signals:
    void configurationChanged();
};
