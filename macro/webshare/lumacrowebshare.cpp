/*
 * A web view, made through one exported C function, that hands the downloads its own page starts
 * to the holder's hooks. The holder picks the target path, or declines by returning an empty one.
 * It is then told when the download ends and whether it completed. Hooks left empty decline every
 * download and report nothing.
 */
#include "macro/webshare/lumacrowebshare.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class ShareView : public QWebEngineView
{
public:
    ShareView(QWidget *parent, const LuMacroShareHooks &hooks)
        : QWebEngineView(parent)
        , m_hooks(hooks)
    {
        setObjectName(QStringLiteral("macroShareView"));
        settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        connect(page()->profile(), &QWebEngineProfile::downloadRequested, this,
                [this](QWebEngineDownloadItem *download) { onDownloadRequest(download); });
    }

private:
    void onDownloadRequest(QWebEngineDownloadItem *download)
    {
        // The profile is shared: take only what this view's page asked for.
        if (!download || download->state() != QWebEngineDownloadItem::DownloadRequested || download->page() != page())
            return;
        const QString suggested = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
        const QString path = m_hooks.chooseDownloadPath
            ? m_hooks.chooseDownloadPath(this, suggested, QFileInfo(download->downloadFileName()).suffix())
            : QString();
        if (path.isEmpty()) {
            download->cancel();
            return;
        }
        const QFileInfo target(path);
        // The chosen path is split into the directory and file name the download item takes; the
        // finished report joins them again.
        download->setDownloadDirectory(target.absolutePath());
        download->setDownloadFileName(target.fileName());
        connect(download, &QWebEngineDownloadItem::finished, this, [this, download] {
            if (m_hooks.downloadFinished)
                m_hooks.downloadFinished(QDir(download->downloadDirectory()).filePath(download->downloadFileName()),
                                         download->state() == QWebEngineDownloadItem::DownloadCompleted);
        });
        download->accept();
    }

    LuMacroShareHooks m_hooks;
};

} // namespace

extern "C" __attribute__((visibility("default"))) QWidget *lumaretCreateMacroShareView(QWidget *parent,
                                                                                       const LuMacroShareHooks *hooks)
{
    // A null hooks pointer gives empty hooks. The hooks are copied into the view, so the caller's
    // struct need not outlive it.
    return new ShareView(parent, hooks ? *hooks : LuMacroShareHooks());
}
