#pragma once

#include <QDialog>

// The batch progress panel shown in place of the transcode page while a batch
// runs. Its rows and bars arrive with the transcode page work.
class DecodeProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DecodeProgressDialog(QWidget *parent = nullptr);

signals:
    void exitsSignal();
    void exitsAndOpenDirSignal();
    void openDirSignal();

protected:
    // Escape must not hide the panel and leave the tab empty: it stops the
    // batch and hands the place back to the transcode page.
    void reject() override;
};
