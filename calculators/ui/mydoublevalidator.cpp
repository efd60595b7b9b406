/*
 * Adapts the shared checkDecimalText rule to QValidator by mapping each DecimalCheck outcome onto
 * the matching state; the cursor position is ignored.
 */
#include "calculators/ui/mydoublevalidator.h"

#include "calculators/core/blendcalc.h"

MyDoubleValidator::MyDoubleValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
}

QValidator::State MyDoubleValidator::validate(QString &input, int &) const
{
    // The range and decimal count come from the values given to the QDoubleValidator constructor.
    switch (checkDecimalText(input, bottom(), top(), decimals())) {
    case DecimalCheck::Acceptable:
        return Acceptable;
    case DecimalCheck::Intermediate:
        return Intermediate;
    case DecimalCheck::Invalid:
        break;
    }
    return Invalid;
}
