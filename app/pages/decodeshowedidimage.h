#pragma once

#include <QDialog>
#include <QPixmap>

namespace Ui {
class DecodeShowEDIDImage;
}

// Shows one EDID instruction picture stretched over the whole dialog, with a
// close button floating over its lower right part.
class DecodeShowEDIDImage : public QDialog
{
    Q_OBJECT
public:
    explicit DecodeShowEDIDImage(QWidget *parent = nullptr);
    ~DecodeShowEDIDImage() override;

    void setImage(const QPixmap &picture);
    QPixmap image() const { return picture; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintPicture();

    QPixmap picture;
    Ui::DecodeShowEDIDImage *ui;
};
