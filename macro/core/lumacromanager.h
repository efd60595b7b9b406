#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class LuMacro;

// Owner of the macro page's macros: the list, the checked macros in checking
// order (the order of export and sending), the active macro and the console
// keyword table.
class LuMacroManager : public QObject
{
    Q_OBJECT
public:
    explicit LuMacroManager(QObject *parent = nullptr);

    LuMacro *addMacro();
    LuMacro *addMacro(const QString &name, bool cli, bool timing);
    void removeMacro(LuMacro *macro);
    void removeCheckedMacros();

    void checkMacro(LuMacro *macro);
    void uncheckMacro(LuMacro *macro);
    void checkAll(bool checked);
    void clearChecked();

    void setActiveMacro(LuMacro *macro);
    LuMacro *activeMacro() const { return m_activeMacro; }

    QList<LuMacro *> macros() const { return m_macros; }
    QList<LuMacro *> checkedMacros() const { return m_checked; }
    int indexOf(LuMacro *macro) const { return m_macros.indexOf(macro); }

    QMap<QString, QString> keywords() const { return m_keywords; }

    // Reads a keyword table in the resource's format: UTF-8 (BOM dropped),
    // "keyword,remark" per line, both sides simplified, a later duplicate wins.
    static QMap<QString, QString> readKeywords(const QString &path);
    static const QString &keywordResource();

signals:
    void macroAdded(LuMacro *macro);
    void macroRemoved(LuMacro *macro, int index);
    void activeMacroChanged(LuMacro *macro);

private:
    void loadKeywords();

    QList<LuMacro *> m_macros;
    QList<LuMacro *> m_checked;
    LuMacro *m_activeMacro = nullptr;
    QMap<QString, QString> m_keywords;
};
