#pragma once

#include "midi/core/mididevice.h"

#include <QDialog>

class MIDIInput;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTreeWidget;

class Ui_ConfigureMIDIInput
{
public:
    QGridLayout *gridLayout;
    QTreeWidget *m_tree;
    QPushButton *m_refreshButton;
    QPushButton *m_editButton;
    QSpacerItem *spacer;
    QDialogButtonBox *buttonBox;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class Ui_ConfigureMIDILine
{
public:
    QGridLayout *gridLayout;
    QLabel *m_feedBackLabel;
    QComboBox *m_feedBackCombo;
    QLabel *m_midiChannelLabel;
    QComboBox *m_midiChannelCombo;
    QFrame *line;
    QDialogButtonBox *m_buttonBox;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

// Lists the MIDI inputs with their channel and feedback line. Rows keep the
// input's system index; the plug-in's announcements arrive by value.
class ConfigureMIDIInput : public QDialog
{
    Q_OBJECT
public:
    ConfigureMIDIInput(QWidget *parent, MIDIInput *plugin);
    ~ConfigureMIDIInput() override;

    Ui_ConfigureMIDIInput *form() { return &m_ui; }
    void refreshList();

public slots:
    void slotDeviceAdded(MIDIDeviceInfo device);
    void slotDeviceRemoved(MIDIDeviceInfo device);
    void slotRefreshClicked();
    void slotEditClicked();

private:
    Ui_ConfigureMIDIInput m_ui;
    MIDIInput *m_plugin;
};

// Edits the feedback line and MIDI channel of one input (by system index).
class ConfigureMIDILine : public QDialog
{
    Q_OBJECT
public:
    ConfigureMIDILine(QWidget *parent, MIDIInput *plugin, uint input);
    ~ConfigureMIDILine() override;

    Ui_ConfigureMIDILine *form() { return &m_ui; }

public slots:
    void accept() override;

private:
    Ui_ConfigureMIDILine m_ui;
    MIDIInput *m_plugin;
    uint m_input;
};

// Lets MIDIInput::configure run ConfigureMIDIInput (on the GUI thread).
void installMidiInputConfigureDialog();
