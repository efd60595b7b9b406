#pragma once

#include <QFrame>

// The customer-service page. Its contacts come with the online lists; for now it names itself.
class LuMediaServer : public QFrame
{
    Q_OBJECT
public:
    explicit LuMediaServer(QWidget *parent = nullptr);
};
