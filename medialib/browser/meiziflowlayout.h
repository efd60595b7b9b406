#pragma once

#include "app/widgets/flowlayout.h"

// The flow of label chips and selector rows: spacing left at -1 follows the
// style's spacing between push buttons.
class MeiziFlowLayout : public FlowLayout
{
    Q_OBJECT
public:
    explicit MeiziFlowLayout(QWidget *parent, int margin = -1, int hSpacing = -1,
                             int vSpacing = -1);
};
