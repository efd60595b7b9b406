#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class LuMacroCmdlineWidget;
class LuMacroInfoWidget;
class LuMacroListWidget;
class LuMacroManager;
class LuTelnetWidget;
class QLabel;
class QMessageBox;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QTreeWidgetItem;

// The first tab of the macro page: the macro list beside the line editor.
class LuMacroEditor : public QWidget
{
    Q_OBJECT
public:
    LuMacroEditor(LuMacroManager *manager, QWidget *parent = nullptr);

    void importFiles(const QStringList &paths);
    LuMacroListWidget *listWidget() const { return m_list; }
    LuMacroInfoWidget *infoWidget() const { return m_info; }
    QSplitter *splitter() const { return m_splitter; }

private:
    LuMacroManager *m_manager;
    QSplitter *m_splitter;
    LuMacroListWidget *m_list;
    LuMacroInfoWidget *m_info;
};

// The console macro page. Signed out it shows a sign-in prompt; signed in
// (with the points platform's token) it shows the editor ("宏编辑"), the
// sharing page ("宏共享"), the keyword reference ("宏信息") and the console
// panel ("telnet"). The sharing page's web view is made when its tab is
// first shown while signed in: the web engine needs a real display, and
// nothing is loaded for nobody. Run by the administrator (root) the web
// engine refuses to start with its sandbox on and ends the process, so there
// the tab shows a message instead and no web view is ever made.
class LuMacroWidget : public QWidget
{
    Q_OBJECT
public:
    enum Tab { EditorTab = 0, ShareTab, InfoTab, TelnetTab };

    explicit LuMacroWidget(QWidget *parent = nullptr);
    ~LuMacroWidget() override;

    // The sharing page's address; user id and token are percent-encoded.
    static QUrl sharingUrl(const QString &uid, const QString &token);

    LuMacroManager *manager() const { return m_manager; }
    LuMacroEditor *editor() const { return m_editor; }
    LuMacroListWidget *listWidget() const;
    LuMacroInfoWidget *infoWidget() const;
    LuMacroCmdlineWidget *cmdlineWidget() const { return m_cmdline; }
    LuTelnetWidget *telnetWidget() const { return m_telnet; }
    QTabWidget *tabs() const { return m_tabs; }
    QTextEdit *remarkView() const { return m_remark; }
    // The sharing page's web view (its "url" property is the page shown).
    // Null until the sharing tab was shown while signed in, and always for
    // the administrator; the web engine is loaded only when it is made.
    QWidget *webView() const { return m_webView; }
    // The administrator's message in the sharing tab; null until shown.
    QLabel *shareNotice() const { return m_shareNotice; }
    bool showsTabs() const;

    // A finished download: a completed one is offered for import, any other
    // is reported as failed.
    void downloadFinished(const QString &path, bool completed);

public slots:
    void onLoginClicked();
    void onTokenChanged(const QString &userId, const QString &token);
    void onLoadUrl(const QString &uid, const QString &token);
    void onCmdlineCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);

signals:
    // The import question after a download, for whoever wants to answer it.
    void importQuestionShown(QMessageBox *box);
    void noticeShown(const QString &title, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Where a download goes, asked over the given parent; empty declines it.
    virtual QString chooseDownloadPath(QWidget *parent, const QString &suggested, const QString &suffix);
    // Whether the program runs as the administrator (effective user root).
    virtual bool runsAsAdministrator() const;

private:
    void ensureWebView();

    LuMacroManager *m_manager;
    QStackedWidget *m_stack;
    QWidget *m_signIn;
    QTabWidget *m_tabs;
    LuMacroEditor *m_editor;
    QWidget *m_share;
    QWidget *m_webView = nullptr;
    QLabel *m_shareNotice = nullptr;
    LuMacroCmdlineWidget *m_cmdline;
    QTextEdit *m_remark;
    LuTelnetWidget *m_telnet;
};
