#pragma once

#include <QDoubleValidator>

// Screen-size validator of the blend page: both bounds excluded, a non-empty
// text is never Intermediate (see checkDecimalText).
class MyDoubleValidator : public QDoubleValidator
{
public:
    MyDoubleValidator(double bottom, double top, int decimals, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
};
