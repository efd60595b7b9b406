/*
 * Keeps one pixmap and paints it as the dialog's background brush, rescaled to the dialog size
 * whenever the image is set or the dialog resizes.
 */
#include "app/pages/decodeshowedidimage.h"

#include "ui_decodeshowedidimage.h"

#include <QPalette>
#include <QResizeEvent>

DecodeShowEDIDImage::DecodeShowEDIDImage(QWidget *parent)
    : QDialog(parent), ui(new Ui::DecodeShowEDIDImage)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("管理EDID"));
}

DecodeShowEDIDImage::~DecodeShowEDIDImage()
{
    delete ui;
}

void DecodeShowEDIDImage::setImage(const QPixmap &picture)
{
    this->picture = picture;
    paintPicture();
}

void DecodeShowEDIDImage::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    paintPicture();
}

void DecodeShowEDIDImage::paintPicture()
{
    if (picture.isNull())
        return;
    // Aspect ratio is ignored: a 400x300 picture in an 800x400 dialog is stretched 2x wide and
    // about 1.33x tall.
    const QPixmap scaled =
        picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPalette palette;
    palette.setBrush(QPalette::All, backgroundRole(), QBrush(scaled));
    setPalette(palette);
}
