#include "app/widgets/tabbarfit.h"

#include <QEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Side padding of a tab at the narrowest, in pixels.
constexpr int kLeastPadding = 3;
// The titles' font at the smallest, as a share of the tab bar's own.
constexpr qreal kLeastFontScale = 0.8;
constexpr qreal kFontStep = 0.5;

class TabBarFitter : public QObject
{
public:
    explicit TabBarFitter(QTabWidget *tabs)
        : QObject(tabs), m_tabs(tabs), m_elide(tabs->tabBar()->elideMode()),
          m_scrollButtons(tabs->tabBar()->usesScrollButtons())
    {
        tabs->installEventFilter(this);
        fit();
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == m_tabs && event->type() == QEvent::Resize)
            fit();
        return false;
    }

private:
    void fit()
    {
        QTabBar *bar = m_tabs->tabBar();
        int available = m_tabs->width();
        for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner}) {
            if (QWidget *widget = m_tabs->cornerWidget(corner); widget && widget->isVisibleTo(m_tabs))
                available -= widget->sizeHint().width();
        }
        if (available == m_available)
            return;
        m_available = available;
        restore();
        const auto fits = [bar, available]() { return bar->sizeHint().width() <= available; };
        if (fits())
            return;

        int tabs = 0;
        for (int i = 0; i < bar->count(); ++i)
            tabs += bar->isTabVisible(i) ? 1 : 0;
        if (tabs == 0)
            return;
        // Narrower padding: as much as each tab must give, then a pixel at a
        // time while the style's own sizes still overflow.
        const int own = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        const int excess = bar->sizeHint().width() - available;
        int padding = qMax(kLeastPadding, (own - (excess + tabs - 1) / tabs) / 2);
        setPadding(padding);
        while (!fits() && padding > kLeastPadding)
            setPadding(--padding);
        if (fits())
            return;

        // A smaller font, half a point at a time.
        const QFont base = bar->font();
        if (base.pointSizeF() > 0) {
            for (qreal size = base.pointSizeF() - kFontStep; !fits() && size >= base.pointSizeF() * kLeastFontScale;
                 size -= kFontStep) {
                QFont smaller = base;
                smaller.setPointSizeF(size);
                bar->setFont(smaller);
            }
        }
        if (fits())
            return;

        // Elided titles, each whole in its tool tip.
        bar->setElideMode(Qt::ElideRight);
        bar->setUsesScrollButtons(false);
        for (int i = 0; i < bar->count(); ++i)
            bar->setTabToolTip(i, bar->tabText(i));
        m_elided = true;
    }

    void restore()
    {
        QTabBar *bar = m_tabs->tabBar();
        setPadding(-1);
        bar->setFont(QFont());
        if (m_elided) {
            bar->setElideMode(m_elide);
            bar->setUsesScrollButtons(m_scrollButtons);
            for (int i = 0; i < bar->count(); ++i)
                bar->setTabToolTip(i, QString());
            m_elided = false;
        }
    }

    // -1: the style's own padding. Above and below, the style's own space
    // is kept.
    void setPadding(int padding)
    {
        if (padding == m_padding)
            return;
        m_padding = padding;
        QTabBar *bar = m_tabs->tabBar();
        if (padding < 0) {
            bar->setStyleSheet(QString());
            return;
        }
        bar->setStyleSheet(QString());
        const int vertical = bar->style()->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, bar) / 2;
        bar->setStyleSheet(QStringLiteral("QTabBar::tab { padding: %1px %2px; }").arg(vertical).arg(padding));
    }

    QTabWidget *m_tabs;
    const Qt::TextElideMode m_elide;
    const bool m_scrollButtons;
    int m_available = -1;
    int m_padding = -1;
    bool m_elided = false;
};

} // namespace

void fitTabsToWidth(QTabWidget *tabs)
{
    static const QString name = QStringLiteral("tabBarFitter");
    if (!tabs->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        (new TabBarFitter(tabs))->setObjectName(name);
}
