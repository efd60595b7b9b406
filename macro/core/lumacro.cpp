/*
 * Implements the macro line and macro objects. Each setter stores a value and emits its change
 * signal only when the value differs, and the JSON reader goes through those setters, so loading
 * also signals. A macro creates its lines as its own QObject children, keeps them in m_lines and
 * announces each insertion and removal with the line and its index.
 */
#include "macro/core/lumacro.h"

#include "macro/core/lumacromanager.h"

#include <QJsonValue>
#include <QtMath>

LuMacroline::LuMacroline(QObject *macro)
    : QObject(macro)
    , m_macro(macro)
{
}

LuMacro *LuMacroline::macro() const
{
    // qobject_cast gives nullptr when the parent passed to the constructor is not a LuMacro.
    return qobject_cast<LuMacro *>(m_macro);
}

void LuMacroline::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

void LuMacroline::setInfo(const QString &info)
{
    if (info == m_info)
        return;
    m_info = info;
    emit infoChanged(m_info);
}

void LuMacroline::setDelay(double delay)
{
    // Fuzzy compare: 0 equals only 0, every non-zero value differs from it.
    if (qAbs(delay - m_delay) * 1000000000000.0 <= qMin(qAbs(delay), qAbs(m_delay)))
        return;
    m_delay = delay;
    emit delayChanged(m_delay);
}

void LuMacroline::setDisabled(bool disabled)
{
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    emit disabledChanged(m_disabled);
}

void LuMacroline::fromJson(const QJsonObject &json)
{
    if (json.contains(QLatin1String("text")))
        setText(json.value(QLatin1String("text")).toString());
    if (json.contains(QLatin1String("info")))
        setInfo(json.value(QLatin1String("info")).toString());
    if (json.contains(QLatin1String("delay")))
        setDelay(json.value(QLatin1String("delay")).toDouble());
    if (json.contains(QLatin1String("disabled")))
        setDisabled(json.value(QLatin1String("disabled")).toBool());
}

QJsonObject LuMacroline::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("text"), m_text);
    json.insert(QLatin1String("info"), m_info);
    json.insert(QLatin1String("delay"), m_delay);
    json.insert(QLatin1String("disabled"), m_disabled);
    return json;
}

LuMacro::LuMacro(LuMacroManager *manager)
    : QObject(manager)
    , m_manager(manager)
{
}

void LuMacro::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged(m_name);
}

void LuMacro::setCli(bool cli)
{
    if (cli == m_cli)
        return;
    m_cli = cli;
    emit cliChanged(m_cli);
}

void LuMacro::setTiming(bool timing)
{
    if (timing == m_timing)
        return;
    m_timing = timing;
    emit timingChanged(m_timing);
}

void LuMacro::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    emit selectedChanged(m_selected);
}

LuMacroline *LuMacro::lineAt(int index) const
{
    return index >= 0 && index < m_lines.size() ? m_lines.at(index) : nullptr;
}

LuMacroline *LuMacro::appendLine(LuMacroline *line)
{
    m_lines.append(line);
    // The index sent is the new line's position, which is the last one.
    emit macrolineAdded(line, m_lines.size() - 1);
    return line;
}

LuMacroline *LuMacro::addLine()
{
    return appendLine(new LuMacroline(this));
}

LuMacroline *LuMacro::addLine(const QString &text, const QString &info, double delay, bool disabled)
{
    auto *line = new LuMacroline(this);
    line->setText(text);
    line->setInfo(info);
    line->setDelay(delay);
    line->setDisabled(disabled);
    return appendLine(line);
}

LuMacroline *LuMacro::addLine(const QJsonObject &json)
{
    auto *line = new LuMacroline(this);
    line->fromJson(json);
    return appendLine(line);
}

LuMacroline *LuMacro::insertLine(int index)
{
    auto *line = new LuMacroline(this);
    // Out-of-range indexes are clamped: -3 inserts at the front, and any index past the end
    // appends.
    const int position = qBound(0, index, m_lines.size());
    m_lines.insert(position, line);
    emit macrolineAdded(line, position);
    return line;
}

void LuMacro::removeLine(LuMacroline *line)
{
    // The index is taken before removal so that macrolineRemoved can report where the line stood;
    // the line is deleted only after the signal.
    const int index = m_lines.indexOf(line);
    if (index < 0)
        return;
    m_lines.removeAll(line);
    emit macrolineRemoved(line, index);
    delete line;
}

void registerMacroMetaTypes()
{
    // Registering the names lets both types travel through queued signals between threads.
    qRegisterMetaType<sMacro>("sMacro");
    qRegisterMetaType<LuMacroline *>("LuMacroline*");
}
