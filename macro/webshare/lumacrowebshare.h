#pragma once

#include <QString>

#include <functional>

class QWidget;

// What the macro page's sharing view asks of the page that holds it.
struct LuMacroShareHooks
{
    // Where a download that the view's own page asked for goes; the view is
    // the dialog's parent. An empty path declines the download.
    std::function<QString(QWidget *view, const QString &suggested, const QString &suffix)> chooseDownloadPath;
    // A taken download ended, at the given path, completed or not.
    std::function<void(const QString &path, bool completed)> downloadFinished;
};

// The sharing view: a web view (plugins on, local content may reach remote
// addresses) whose "url" property is the page shown. It lives in a module of
// its own, so that the web engine is loaded only when the view is first made;
// the page loads it through LuMacroShareViewLoader.
using LuMacroShareViewFactory = QWidget *(*)(QWidget *parent, const LuMacroShareHooks *hooks);

// The module's one entry point, looked up by this name.
#define LUMARET_MACRO_SHARE_VIEW_FACTORY "lumaretCreateMacroShareView"
