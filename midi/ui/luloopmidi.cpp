#include "midi/ui/luloopmidi.h"

#include "app/widgets/placeholderpage.h"

LuLoopMidi::LuLoopMidi(QWidget *parent)
    : QWidget(parent)
{
    fillPlaceholderPage(this);
}
