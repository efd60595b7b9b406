/*
 * Builds two Qt dialogs by hand, each with a Ui_ struct that creates its widgets and texts: the
 * list of inputs and the editor for one line. ConfigureMIDIInput fills its tree from the plug-in's
 * device snapshot and lineSettings, rebuilds on deviceAdded and prunes rows on deviceRemoved. For
 * the chosen row's system index it opens ConfigureMIDILine, which reads that input's settings at
 * construction and writes them back through setLine on accept, after which the list is rebuilt.
 * installMidiInputConfigureDialog registers a hook that runs the list dialog modally.
 */
#include "midi/ui/configuremidiinput.h"
#include "midi/core/midiinput.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>

void Ui_ConfigureMIDIInput::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("ConfigureMIDIInput"));
    dialog->resize(451, 300);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_tree = new QTreeWidget(dialog);
    m_tree->setObjectName(QStringLiteral("m_tree"));
    m_tree->setAlternatingRowColors(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setAllColumnsShowFocus(true);
    // The tree spans all four columns of row 0. The two buttons, the expanding spacer and the
    // button box share row 1, so the spacer pushes the button box to the right.
    gridLayout->addWidget(m_tree, 0, 0, 1, 4);
    m_refreshButton = new QPushButton(dialog);
    m_refreshButton->setObjectName(QStringLiteral("m_refreshButton"));
    gridLayout->addWidget(m_refreshButton, 1, 0);
    m_editButton = new QPushButton(dialog);
    m_editButton->setObjectName(QStringLiteral("m_editButton"));
    gridLayout->addWidget(m_editButton, 1, 1);
    spacer = new QSpacerItem(121, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout->addItem(spacer, 1, 2);
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    gridLayout->addWidget(buttonBox, 1, 3);
    // Texts are set only after every widget exists, because retranslateUi dereferences the
    // buttons.
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_ConfigureMIDIInput::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(ConfigureMIDIInput::tr("Configure MIDI Input Plugin"));
    m_refreshButton->setText(ConfigureMIDIInput::tr("Refresh"));
    m_editButton->setText(ConfigureMIDIInput::tr("Edit..."));
    m_editButton->setToolTip(ConfigureMIDIInput::tr("Edit the selected input line"));
}

void Ui_ConfigureMIDILine::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("ConfigureMIDILine"));
    dialog->resize(287, 127);
    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_feedBackLabel = new QLabel(dialog);
    m_feedBackLabel->setObjectName(QStringLiteral("m_feedBackLabel"));
    gridLayout->addWidget(m_feedBackLabel, 0, 0);
    m_feedBackCombo = new QComboBox(dialog);
    m_feedBackCombo->setObjectName(QStringLiteral("m_feedBackCombo"));
    gridLayout->addWidget(m_feedBackCombo, 0, 1);
    m_midiChannelLabel = new QLabel(dialog);
    m_midiChannelLabel->setObjectName(QStringLiteral("m_midiChannelLabel"));
    gridLayout->addWidget(m_midiChannelLabel, 1, 0);
    m_midiChannelCombo = new QComboBox(dialog);
    m_midiChannelCombo->setObjectName(QStringLiteral("m_midiChannelCombo"));
    gridLayout->addWidget(m_midiChannelCombo, 1, 1);
    line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    gridLayout->addWidget(line, 2, 0, 1, 2);
    m_buttonBox = new QDialogButtonBox(dialog);
    m_buttonBox->setObjectName(QStringLiteral("m_buttonBox"));
    m_buttonBox->setOrientation(Qt::Horizontal);
    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    gridLayout->addWidget(m_buttonBox, 3, 1);
    retranslateUi(dialog);
    QObject::connect(m_buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(m_buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui_ConfigureMIDILine::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(ConfigureMIDILine::tr("Configure MIDI Input Line"));
    m_feedBackLabel->setText(ConfigureMIDILine::tr("Feedback Line"));
    m_feedBackCombo->setToolTip(ConfigureMIDILine::tr(
        "The MIDI line that is used to send feedback data to the input device (to move motorized sliders etc.)"));
    m_midiChannelLabel->setText(ConfigureMIDILine::tr("MIDI Channel"));
    // Cleared first so a repeated retranslateUi does not double the entries. Items 0 to 15 read
    // Channel 1 to 16 and item 16 reads Any Channel; ConfigureMIDILine's constructor depends on
    // this index layout.
    m_midiChannelCombo->clear();
    for (int i = 1; i <= 16; ++i)
        m_midiChannelCombo->addItem(ConfigureMIDILine::tr("Channel %1").arg(i));
    m_midiChannelCombo->addItem(ConfigureMIDILine::tr("Any Channel"));
}

ConfigureMIDIInput::ConfigureMIDIInput(QWidget *parent, MIDIInput *plugin)
    : QDialog(parent)
    , m_plugin(plugin)
{
    m_ui.setupUi(this);
    m_ui.m_tree->setHeaderLabels({tr("Input"), tr("Name"), tr("MIDI Channel"), tr("Feedback line")});
    connect(m_ui.m_editButton, &QPushButton::clicked, this, &ConfigureMIDIInput::slotEditClicked);
    connect(m_ui.m_tree, &QTreeWidget::itemDoubleClicked, this, &ConfigureMIDIInput::slotEditClicked);
    connect(m_ui.m_refreshButton, &QPushButton::clicked, this, &ConfigureMIDIInput::slotRefreshClicked);
    connect(m_plugin, &MIDIInput::deviceRemoved, this, &ConfigureMIDIInput::slotDeviceRemoved);
    connect(m_plugin, &MIDIInput::deviceAdded, this, &ConfigureMIDIInput::slotDeviceAdded);
    refreshList();
}

ConfigureMIDIInput::~ConfigureMIDIInput() = default;

void ConfigureMIDIInput::refreshList()
{
    m_ui.m_tree->clear();
    // Read once so that each row's feedback index can be mapped to its text.
    const QStringList lines = MIDIDevice::feedbackLines();
    // The shown number counts only rows actually added, so it can differ from device.index. The
    // index itself is kept in UserRole for slotEditClicked.
    int row = 1;
    for (const MIDIDeviceInfo &device : m_plugin->deviceInfos()) {
        uchar channel = 0;
        int feedback = -1;
        if (!m_plugin->lineSettings(uint(device.index), &channel, &feedback))
            continue; // gone since the snapshot
        auto *item = new QTreeWidgetItem(m_ui.m_tree);
        item->setText(0, QStringLiteral("%1").arg(row++));
        item->setData(0, Qt::UserRole, device.index);
        item->setText(1, device.name);
        // Channel 0 shows as Channel 1 and 15 as Channel 16; any value above 15, such as 16, shows
        // Any Channel.
        item->setText(2, channel > 15 ? tr("Any Channel") : tr("Channel %1").arg(channel + 1));
        // A feedback index of -1, or one past the end of the line list, shows None.
        item->setText(3, feedback >= 0 && feedback < lines.size() ? lines.at(feedback) : tr("None"));
    }
}

void ConfigureMIDIInput::slotDeviceAdded(MIDIDeviceInfo)
{
    refreshList();
}

void ConfigureMIDIInput::slotDeviceRemoved(MIDIDeviceInfo device)
{
    // Walks backwards so that taking an item does not shift the indices still to visit. Rows are
    // matched by name, so every row carrying the removed device's name goes.
    for (int i = m_ui.m_tree->topLevelItemCount() - 1; i >= 0; --i) {
        if (m_ui.m_tree->topLevelItem(i)->text(1) == device.name)
            delete m_ui.m_tree->takeTopLevelItem(i);
    }
}

void ConfigureMIDIInput::slotRefreshClicked()
{
    // Queued into the plug-in's own event loop. The dialog does not refresh here; its rows change
    // only when deviceAdded or deviceRemoved reach the slots above.
    QMetaObject::invokeMethod(m_plugin, "rescan", Qt::QueuedConnection);
}

// Also wired to itemDoubleClicked, whose item argument is dropped; the current item is used
// instead.
void ConfigureMIDIInput::slotEditClicked()
{
    QTreeWidgetItem *item = m_ui.m_tree->currentItem();
    if (!item)
        return;
    bool ok = false;
    const int input = item->data(0, Qt::UserRole).toInt(&ok);
    // Refuses a row whose stored index cannot be read, or whose input lineSettings no longer
    // accepts. Passing null outputs uses the call only as a test.
    if (!ok || !m_plugin->lineSettings(uint(input), nullptr, nullptr))
        return;
    ConfigureMIDILine line(this, m_plugin, uint(input));
    // Only an accepted edit rebuilds the list.
    if (line.exec() == QDialog::Accepted)
        refreshList();
}

ConfigureMIDILine::ConfigureMIDILine(QWidget *parent, MIDIInput *plugin, uint input)
    : QDialog(parent)
    , m_plugin(plugin)
    , m_input(input)
{
    m_ui.setupUi(this);
    m_ui.m_feedBackCombo->addItems(MIDIDevice::feedbackLines());
    uchar channel = 0;
    int feedback = -1;
    // The result is ignored; when the call fails, channel and feedback are left at whatever they
    // then hold, and they start as 0 and -1.
    m_plugin->lineSettings(input, &channel, &feedback);
    // A feedback index outside the combo leaves no item selected (-1).
    m_ui.m_feedBackCombo->setCurrentIndex(feedback >= 0 && feedback < m_ui.m_feedBackCombo->count() ? feedback : -1);
    // Channels 0 to 15 select their own item; 16 and anything above map to item 16, Any Channel.
    // For example, channel 200 selects Any Channel.
    m_ui.m_midiChannelCombo->setCurrentIndex(channel > 16 ? 16 : channel);
}

ConfigureMIDILine::~ConfigureMIDILine() = default;

// Passes the combo indices straight through: feedback is -1 when no line is chosen, and channel is
// 16 for Any Channel.
void ConfigureMIDILine::accept()
{
    // Runs on the plug-in's thread; an input gone meanwhile is left alone.
    m_plugin->setLine(m_input, m_ui.m_feedBackCombo->currentIndex(), uchar(m_ui.m_midiChannelCombo->currentIndex()));
    QDialog::accept();
}

void installMidiInputConfigureDialog()
{
    // Each call builds a parentless dialog on the stack and blocks in exec until it closes.
    setMidiInputConfigureHook([](MIDIInput *plugin) {
        ConfigureMIDIInput dialog(nullptr, plugin);
        dialog.exec();
    });
}
