#include "app/pages/pingoutput.h"

namespace PingOutput {

QString program()
{
    return QStringLiteral("ping");
}

QStringList probeArguments(const QString &address)
{
#ifdef Q_OS_WIN
    return {address, QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-i"),
            QStringLiteral("2")};
#else
    // iputils: -c count, -t time to live, -W seconds to wait for the answer.
    return {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-t"), QStringLiteral("2"),
            QStringLiteral("-W"), QStringLiteral("2"), address};
#endif
}

QStringList runArguments(const QString &address)
{
#ifdef Q_OS_WIN
    return {address};
#else
    // Without a count the Linux ping never ends (and never prints its
    // statistics); four requests as on Windows.
    return {QStringLiteral("-c"), QStringLiteral("4"), address};
#endif
}

int lossPercent(const QString &output)
{
    const int percent = output.indexOf(QLatin1Char('%'));
    if (percent < 0)
        return -1;
    int start = percent;
    while (start > 0 && output.at(start - 1).isDigit()
           && output.at(start - 1).unicode() < 128)
        --start;
    const QString digits = output.mid(start, percent - start);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? value : 0;
}

Verdict judge(const QString &output, const QString &unreachablePhrase)
{
    const int loss = lossPercent(output);
    if (loss < 0)
        return Verdict::None;
    if (!unreachablePhrase.isEmpty() && output.contains(unreachablePhrase, Qt::CaseInsensitive))
        return Verdict::Failed;
    return loss == 100 ? Verdict::Failed : Verdict::Success;
}

} // namespace PingOutput
