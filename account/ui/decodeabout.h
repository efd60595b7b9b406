#pragma once

#include <QWidget>

// The about and sign-in page. Its panels come with the account pages; for now it names itself.
class DecodeAbout : public QWidget
{
    Q_OBJECT
public:
    explicit DecodeAbout(QWidget *parent = nullptr);
};
