/*
 * Declares the abstract interface of an input plug-in. Callers init it, list and open numbered
 * inputs, and receive each value change through valueChanged, which exists in one form without and
 * one form with a trailing ccType.
 */
#pragma once

#include <QObject>
#include <QStringList>

// An input plug-in: a set of numbered inputs that report value changes.
class QLCInPlugin : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    virtual void init() = 0;
    virtual QString name() = 0;
    virtual bool open(uint input) = 0;
    virtual void close(uint input) = 0;
    virtual QStringList inputs() = 0;
    virtual QString infoText(uint input) = 0;
    virtual void configure() = 0;
    virtual bool canConfigure() = 0;
    virtual void feedBack(uint input, uint channel, uchar value) = 0;

signals:
    void valueChanged(uint input, uint channel, uint cc, uchar value);
    void valueChanged(uint input, uint channel, uint cc, uchar value, uint ccType);
    void configurationChanged();
};
