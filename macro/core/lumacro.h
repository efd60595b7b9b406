#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class LuMacro;
class LuMacroManager;

// One console command line of a macro. The delay follows the console's
// convention: negative is Go (manual step), exactly 0 is Follow, positive is a
// wait in seconds.
class LuMacroline : public QObject
{
    Q_OBJECT
public:
    explicit LuMacroline(QObject *macro);

    LuMacro *macro() const;
    QString text() const { return m_text; }
    QString info() const { return m_info; }
    double delay() const { return m_delay; }
    bool isDisabled() const { return m_disabled; }

    void setText(const QString &text);
    void setInfo(const QString &info);
    void setDelay(double delay);
    void setDisabled(bool disabled);

    // The line JSON: {"text", "info", "delay", "disabled"}. fromJson applies
    // only the keys present, through the setters.
    void fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

signals:
    void textChanged(const QString &name);
    void infoChanged(const QString &info);
    void delayChanged(double delay);
    void disabledChanged(bool disabled);

private:
    QObject *m_macro;
    QString m_text;
    QString m_info;
    double m_delay = 0.0;
    bool m_disabled = false;
};

// A named, ordered list of console command lines, owned by its manager.
class LuMacro : public QObject
{
    Q_OBJECT
public:
    explicit LuMacro(LuMacroManager *manager);

    LuMacroManager *manager() const { return m_manager; }
    QString name() const { return m_name; }
    bool cli() const { return m_cli; }
    bool timing() const { return m_timing; }
    bool isSelected() const { return m_selected; }

    void setName(const QString &name);
    void setCli(bool cli);
    void setTiming(bool timing);
    // Only the manager calls this: selected means "in the checked list".
    void setSelected(bool selected);

    QList<LuMacroline *> lines() const { return m_lines; }
    int lineCount() const { return m_lines.size(); }
    LuMacroline *lineAt(int index) const;
    int indexOf(LuMacroline *line) const { return m_lines.indexOf(line); }

    LuMacroline *addLine();
    LuMacroline *addLine(const QString &text, const QString &info, double delay, bool disabled);
    LuMacroline *addLine(const QJsonObject &json);
    LuMacroline *insertLine(int index);
    void removeLine(LuMacroline *line);

signals:
    void nameChanged(const QString &name);
    void cliChanged(bool cli);
    void timingChanged(bool timing);
    void selectedChanged(bool selected);
    void macrolineAdded(LuMacroline *line, int index);
    void macrolineRemoved(LuMacroline *line, int index);

private:
    LuMacroline *appendLine(LuMacroline *line);

    LuMacroManager *m_manager;
    QString m_name;
    bool m_cli = true;
    bool m_timing = true;
    bool m_selected = false;
    QList<LuMacroline *> m_lines;
};

// Plain records carrying a macro read from a file to the GUI thread.
struct sMacroline
{
    QString text;
    QString info;
    double delay = 0.0;
    bool disabled = false;
};

struct sMacro
{
    QString name;
    bool cli = true;
    bool timing = true;
    QList<sMacroline> lines;
};

Q_DECLARE_METATYPE(sMacro)
Q_DECLARE_METATYPE(LuMacroline *)

// Registers "sMacro" and LuMacroline* for queued delivery; safe to call often.
void registerMacroMetaTypes();
