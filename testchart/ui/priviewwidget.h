#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

// The chart preview. The chart is rendered once per change (changes arriving
// close together are merged by a short timer) and painted from that picture;
// exposes and resizes only scale the cached picture.
class PriviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PriviewWidget(QWidget *parent = nullptr);

    // Renders afresh from the current parameters and writes the picture to
    // path, in the format of its suffix. Reports success and failure in a box.
    bool savePixmap(const QString &path);

    // Asks for a new render after the merge delay.
    void requestRender();
    // Renders now and repaints.
    void renderNow();

    // The full-size chart of the last render.
    QImage pixmap;

    static constexpr int MergeDelayMs = 120;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_renderTimer;
    QImage m_scaled;
    bool m_rendered = false;
};
