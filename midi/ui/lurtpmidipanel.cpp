#include "midi/ui/lurtpmidipanel.h"

#include "app/widgets/placeholderpage.h"

LuRtpMidiPanel::LuRtpMidiPanel(QWidget *parent)
    : QWidget(parent)
{
    fillPlaceholderPage(this);
}
