#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

namespace Ui {
class PreferenceSetting;
}

// Chooses the skin: the built-in look, or the style sheet
// "lumaretPCTool.qss" when it lies beside the program.
class PreferenceSetting : public QWidget
{
    Q_OBJECT
public:
    explicit PreferenceSetting(QWidget *parent = nullptr);
    ~PreferenceSetting() override;

    // Selects the skin whose file name is that of path (no item when none).
    void selectSkin(const QString &path);

    // Display name -> style-sheet file name in the program's folder ("" for
    // the built-in look), in key order.
    const QMap<QString, QString> &skinFiles() const { return mapSkinFile; }

public slots:
    void onSkinComboBoxCurrentIndexChanged(int index);

private:
    QMap<QString, QString> mapSkinFile;
    Ui::PreferenceSetting *ui;
};
