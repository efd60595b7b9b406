#pragma once

#include <QWidget>

// An empty page kept for a host that wants one beside the label widgets.
class ResourceLabelRelationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ResourceLabelRelationWidget(QWidget *parent = nullptr);
    ~ResourceLabelRelationWidget() override;
};
