/*
 * Keeps the macro list, the checked list and the active macro in step, and loads the keyword table
 * from the Qt resource when constructed. Each macro is created with the manager as its QObject
 * parent. Removal first unchecks the macro and clears it as active, then emits macroRemoved with
 * its old index and deletes it. The checked list keeps checking order, and each macro's selected
 * flag mirrors membership in it.
 */
#include "macro/core/lumacromanager.h"

#include "macro/core/lumacro.h"

#include <QFile>

namespace {
// The table is compiled in and about 30 KB; anything far larger is not it.
constexpr qint64 kMaxKeywordFileSize = 4 * 1024 * 1024;
}

LuMacroManager::LuMacroManager(QObject *parent)
    : QObject(parent)
{
    loadKeywords();
}

LuMacro *LuMacroManager::addMacro()
{
    auto *macro = new LuMacro(this);
    m_macros.append(macro);
    emit macroAdded(macro);
    return macro;
}

LuMacro *LuMacroManager::addMacro(const QString &name, bool cli, bool timing)
{
    auto *macro = new LuMacro(this);
    macro->setName(name);
    macro->setCli(cli);
    macro->setTiming(timing);
    m_macros.append(macro);
    emit macroAdded(macro);
    return macro;
}

void LuMacroManager::removeMacro(LuMacro *macro)
{
    if (!m_macros.contains(macro))
        return;
    // Unchecking and clearing the active macro come first, so receivers of macroRemoved never find
    // the macro still checked or active.
    uncheckMacro(macro);
    if (m_activeMacro == macro) {
        m_activeMacro = nullptr;
        emit activeMacroChanged(nullptr);
    }
    const int index = m_macros.indexOf(macro);
    m_macros.removeAt(index);
    emit macroRemoved(macro, index);
    delete macro;
}

void LuMacroManager::removeCheckedMacros()
{
    // Iterating a copy keeps the loop valid while removeMacro changes m_macros.
    const QList<LuMacro *> all = m_macros;
    for (LuMacro *macro : all) {
        // A receiver of an earlier removal may have removed this one already.
        if (m_macros.contains(macro) && macro->isSelected())
            removeMacro(macro);
    }
}

void LuMacroManager::checkMacro(LuMacro *macro)
{
    // A null macro, one not in the list, or one already checked is ignored, so no macro is listed
    // twice.
    if (!macro || m_checked.contains(macro) || !m_macros.contains(macro))
        return;
    macro->setSelected(true);
    m_checked.append(macro);
}

void LuMacroManager::uncheckMacro(LuMacro *macro)
{
    if (!m_checked.contains(macro))
        return;
    macro->setSelected(false);
    m_checked.removeAll(macro);
}

void LuMacroManager::clearChecked()
{
    const QList<LuMacro *> checked = m_checked;
    for (LuMacro *macro : checked) {
        macro->setSelected(false);
        m_checked.removeAll(macro);
    }
}

void LuMacroManager::checkAll(bool checked)
{
    // Clearing first means checkAll(true) leaves every macro checked once, in list order, whatever
    // was checked before.
    clearChecked();
    if (!checked)
        return;
    for (LuMacro *macro : qAsConst(m_macros)) {
        macro->setSelected(true);
        m_checked.append(macro);
    }
}

void LuMacroManager::setActiveMacro(LuMacro *macro)
{
    if (macro == m_activeMacro)
        return;
    m_activeMacro = macro;
    emit activeMacroChanged(macro);
}

const QString &LuMacroManager::keywordResource()
{
    static const QString path = QStringLiteral(":/src/xls/MA宏指令.csv");
    return path;
}

QMap<QString, QString> LuMacroManager::readKeywords(const QString &path)
{
    QMap<QString, QString> table;
    QFile file(path);
    // A missing file has size 0, so the size test passes, open fails and the table comes back
    // empty.
    if (file.size() > kMaxKeywordFileSize || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return table;
    bool first = true;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // fromUtf8 keeps the byte-order mark, and simplified() does not
        // count it as white space.
        if (first && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        first = false;
        const int comma = line.indexOf(QLatin1Char(','));
        // Lines without a comma, or with an empty key before it, are skipped. For "Go,Start, then
        // wait" the key is Go and the remark is "Start, then wait"; simplified() also drops the
        // line break.
        if (comma <= 0)
            continue;
        table.insert(line.left(comma).simplified(), line.mid(comma + 1).simplified());
    }
    return table;
}

void LuMacroManager::loadKeywords()
{
    m_keywords = readKeywords(keywordResource());
}
