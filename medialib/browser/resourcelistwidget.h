#pragma once

#include <QListWidget>

class QContextMenuEvent;

// The list of the resource grid: context menus by what lies under the
// cursor, and the drag of the selected resources.
class ResourceListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit ResourceListWidget(QWidget *parent = nullptr);

    // Paths of the selected resource tiles, in selection order.
    QStringList selectedPaths() const;

    // The mime data a drag of the selection carries (null without selection).
    QMimeData *createDragMimeData() const;

signals:
    void itemMenuSignal(QContextMenuEvent *event, QListWidgetItem *item);
    void blackMenuSignal(QContextMenuEvent *event);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};
