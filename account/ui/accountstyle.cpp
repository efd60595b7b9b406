#include "account/ui/accountstyle.h"

#include <QDir>
#include <QFile>

#include "src/lumaretresources.h"

QString accountStyleSheet()
{
    lumaretInitResources();
    QString text;
    const QDir dir(QStringLiteral(":/src/qss"));
    const QStringList names = dir.entryList(QStringList() << QStringLiteral("*.qss"), QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(QStringLiteral(":/src/qss/") + name);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}
