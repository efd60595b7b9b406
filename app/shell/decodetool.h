#pragma once

#include <QDialog>

namespace Ui {
class DecodeToolClass;
}
class FramelessHelper;
class DecodeOperatorWidget;
class DecodeProgressDialog;
class QToolButton;
class QSpacerItem;

// The program's only main window: a tab widget holding every tool page, the
// progress panel in place of the transcode page while a batch runs, and an
// optional own title bar for a skin style sheet.
class DecodeTool : public QDialog
{
    Q_OBJECT
public:
    explicit DecodeTool(QWidget *parent = nullptr);
    ~DecodeTool() override;

    bool eventFilter(QObject *object, QEvent *event) override;
    QSize sizeHint() const override;

    // Longest wait for the content server's lists while the window is built.
    static constexpr int kListWaitMs = 1000;

    // Tests read the pages through the form.
    Ui::DecodeToolClass *form() const { return ui; }
    DecodeOperatorWidget *transcodePage() const { return m_transcodePage; }
    DecodeProgressDialog *progressPanel() const { return m_progressPanel; }

public slots:
    void onDecodeBegin();
    void onDecodeEnd();
    void onDecodeEndAndOpenDir();
    void onOpenDir();
    void ontoolButton_close_clicked();
    void ontoolButton_min_clicked();
    void onSetting();
    void onOpenRx2();
    void onOpenTz1();
    void onOpenRx3();
    void onOpenTz3();
    void onSkinChanged(QString strQssFilePath);
    void onShowEDIDImage();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape and every other reject go through the close handling, so the
    // window never vanishes without the question and the stop of the pool.
    void reject() override;

private:
    void applySkin(const QString &path);
    void updateWindowTitle(bool login);
    void setupEdidGuideButtons();
    void openOutputFolder();
    void removeTabOf(QWidget *page);
    void stopPoolAndWait();

    Ui::DecodeToolClass *ui = nullptr;
    FramelessHelper *m_framelessHelper = nullptr;
    DecodeOperatorWidget *m_transcodePage = nullptr;
    DecodeProgressDialog *m_progressPanel = nullptr;
    QToolButton *m_minButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QSpacerItem *m_titleSpacer = nullptr;
    bool m_askOnClose = false;
};
