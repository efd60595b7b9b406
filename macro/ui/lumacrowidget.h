#pragma once

#include <QWidget>

class LuMacroCmdlineWidget;
class LuMacroListWidget;
class LuMacroManager;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextEdit;

// The console macro page. Signed out it shows a sign-in prompt; signed in it
// shows the editor ("宏编辑") and the keyword reference ("宏信息").
class LuMacroWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LuMacroWidget(QWidget *parent = nullptr);
    ~LuMacroWidget() override;

    LuMacroManager *manager() const { return m_manager; }
    LuMacroListWidget *listWidget() const { return m_list; }
    LuMacroCmdlineWidget *cmdlineWidget() const { return m_cmdline; }
    QTabWidget *tabs() const { return m_tabs; }
    bool showsTabs() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onTokenChanged();
    void onLoginClicked();

    LuMacroManager *m_manager;
    QStackedWidget *m_stack;
    QWidget *m_signIn;
    QTabWidget *m_tabs;
    LuMacroListWidget *m_list;
    LuMacroCmdlineWidget *m_cmdline;
    QTextEdit *m_remark;
};
