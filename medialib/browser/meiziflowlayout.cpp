/*
 * Passes every argument to FlowLayout, adding the push-button control type.
 */
#include "medialib/browser/meiziflowlayout.h"

MeiziFlowLayout::MeiziFlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : FlowLayout(parent, margin, hSpacing, vSpacing, QSizePolicy::PushButton)
{
}
