#pragma once

// The page of virtual loopback MIDI ports: made and removed here, their byte
// counting switched on and off, their traffic shown once a second. Rows are
// found by the port name in column 0; session ports get no row.

#include <QString>
#include <QWidget>

namespace Ui {
class LuLoopMidi;
}
class QTreeWidgetItem;

class LuLoopMidi : public QWidget
{
    Q_OBJECT
public:
    explicit LuLoopMidi(QWidget *parent = nullptr);
    ~LuLoopMidi() override;

    Ui::LuLoopMidi *form() const { return ui; }

public slots:
    void onBtnAddMidiClicked();
    void onBtnDelMidiClicked();
    void onBtnCloseMidiClicked();
    void onLineEditNameChanged();
    void onTreeSelectChanged();
    void onMidiRecvChanged(QString name, int total, int len);
    void onLoginClicked();
    void onTokenChanged(QString userId = QString(), QString token = QString());

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTreeWidgetItem *selectedRow() const;

    Ui::LuLoopMidi *ui;
};
