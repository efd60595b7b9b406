#pragma once

#include <QWidget>

// The transcode page. Its file list and options arrive with the transcode
// page work; until then it shows a notice and answers the output folder.
class DecodeOperatorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DecodeOperatorWidget(QWidget *parent = nullptr);

    // The output folder ("transcoderPath" in the settings).
    QString desDirPath() const;
};
