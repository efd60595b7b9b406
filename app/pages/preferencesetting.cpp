/*
 * Fills the skin combo box from a map of display names to style-sheet file names and, on each
 * choice, gives DecodeOperator that file's full path, or an empty one for the built-in look;
 * selectSkin maps a stored path back to an item by file name.
 */
#include "app/pages/preferencesetting.h"

#include "app/state/decodeoperator.h"
#include "ui_preferencesetting.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>

namespace {
const char kSkinFile[] = "lumaretPCTool.qss";
}

PreferenceSetting::PreferenceSetting(QWidget *parent)
    : QWidget(parent), ui(new Ui::PreferenceSetting)
{
    ui->setupUi(this);

    mapSkinFile.insert(tr("原版皮肤"), QString());
    const QString appDir = QCoreApplication::applicationDirPath();
    // The second skin is offered only when its file exists beside the program at the time this
    // page is built.
    if (QFileInfo::exists(appDir + QLatin1Char('/') + QLatin1String(kSkinFile)))
        mapSkinFile.insert(tr("科技蓝"), QString::fromLatin1(kSkinFile));

    for (auto it = mapSkinFile.constBegin(); it != mapSkinFile.constEnd(); ++it)
        ui->comboBox_skin->addItem(it.key());

    // Connected after filling: the first item became current while it was
    // added, and that must not change the stored skin.
    connect(ui->comboBox_skin, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreferenceSetting::onSkinComboBoxCurrentIndexChanged);
}

PreferenceSetting::~PreferenceSetting()
{
    delete ui;
}

void PreferenceSetting::onSkinComboBoxCurrentIndexChanged(int index)
{
    const QString name = ui->comboBox_skin->itemText(index);
    if (!mapSkinFile.contains(name))
        return;
    const QString file = mapSkinFile.value(name);
    DecodeOperator::instance()->setSkinQssFilePath(
        file.isEmpty() ? QString()
                       : QCoreApplication::applicationDirPath() + QLatin1Char('/') + file);
}

void PreferenceSetting::selectSkin(const QString &path)
{
    // Only file names are compared: an empty path matches the built-in skin, whose file name is
    // empty.
    const QString fileName = QFileInfo(path).fileName();
    QString name;
    for (auto it = mapSkinFile.constBegin(); it != mapSkinFile.constEnd(); ++it) {
        if (it.value() == fileName) {
            name = it.key();
            break;
        }
    }
    int found = -1;
    for (int i = 0; i < ui->comboBox_skin->count(); ++i) {
        if (ui->comboBox_skin->itemText(i) == name) {
            found = i;
            break;
        }
    }
    // With no match found stays -1, clearing the selection; any index change also runs the slot,
    // which stores the chosen path again.
    ui->comboBox_skin->setCurrentIndex(found);
}
