#pragma once

#include <QWidget>

// The resource tab's page while no resource is selected.
class ResourceMissingProperty : public QWidget
{
    Q_OBJECT
public:
    explicit ResourceMissingProperty(QWidget *parent = nullptr);
};
