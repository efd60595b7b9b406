/*
 * Two helpers for the account dialogs. One joins every .qss file of a resource folder into a
 * single style sheet. The other raises each line edit's minimum width until its whole placeholder
 * fits, measured with the edit's current style, font and margins.
 */
#include "account/ui/accountstyle.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>

#include "src/lumaretresources.h"

QString accountStyleSheet()
{
    lumaretInitResources();
    QString text;
    const QDir dir(QStringLiteral(":/src/qss"));
    // Name order fixes the order of joining, so a later file's rule wins over an earlier one of
    // equal specificity.
    const QStringList names = dir.entryList(QStringList() << QStringLiteral("*.qss"), QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(QStringLiteral(":/src/qss/") + name);
        // A file that cannot be opened is skipped without notice.
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void widenForPlaceholders(QWidget *dialog)
{
    constexpr int probeWidth = 1000;
    dialog->ensurePolished();
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        const QString text = edit->placeholderText();
        if (text.isEmpty())
            continue;
        // Laid out as the line edit draws it: the style's contents rectangle
        // less the text margins and two pixels on each side.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = QRect(0, 0, probeWidth, edit->sizeHint().height());
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.state |= QStyle::State_Sunken;
        // The frame is what the style takes away from a 1000-pixel probe: if the contents
        // rectangle comes back 990 wide, frame is 10.
        const int frame = probeWidth - edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width();
        const QMargins textMargins = edit->textMargins();
        const QMargins contents = edit->contentsMargins();
        // Example: placeholder advance 120, frame 10, no text or contents margins, plus 4 → needed
        // 134.
        const int needed = edit->fontMetrics().horizontalAdvance(text) + frame + textMargins.left() + textMargins.right()
                           + contents.left() + contents.right() + 2 * 2;
        // Only ever raises the minimum, so a larger width set elsewhere is kept and a second call
        // changes nothing.
        if (needed > edit->minimumWidth())
            edit->setMinimumWidth(needed);
    }
}
