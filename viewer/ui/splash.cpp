#include "viewer/ui/splash.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

SplashScreenDlg::SplashScreenDlg(int displayTimeMs, QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_displayTime(displayTimeMs) {
    setObjectName("splash");
    setFixedSize(420, 240);
    setWindowOpacity(0.0);
    m_fadeTimer = startTimer(38);
}

void SplashScreenDlg::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(20, 40, 120));
    g.setColorAt(0.55, QColor(40, 150, 200));
    g.setColorAt(1, QColor(200, 90, 40));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 0, 0, -50), Qt::AlignCenter, "Quarvo Viewer");
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(rect().adjusted(0, 90, 0, 0), Qt::AlignCenter, "3D resistivity and IP results");
}

void SplashScreenDlg::tick(int timerId) {
    if (m_alpha > 254) {
        if (m_holdTimer == 0) {
            m_holdTimer = startTimer(std::max(1, m_displayTime));
            setWindowOpacity(1.0);
        } else if (timerId == m_holdTimer) {
            closeNow();
        }
        return;
    }
    setWindowOpacity((m_alpha & 0xFF) / 255.0);
    m_alpha += 7;
}

void SplashScreenDlg::closeNow() {
    if (m_fadeTimer)
        killTimer(m_fadeTimer);
    if (m_holdTimer)
        killTimer(m_holdTimer);
    m_fadeTimer = 0;
    accept();
    if (parentWidget())
        parentWidget()->repaint();
}

void SplashScreenDlg::timerEvent(QTimerEvent *event) {
    tick(event->timerId());
}

void SplashScreenDlg::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        m_pressed = true;
}

void SplashScreenDlg::mouseReleaseEvent(QMouseEvent *event) {
    if (rect().contains(event->pos()) && m_pressed)
        tick(m_holdTimer);
    m_pressed = false;
}

void SplashScreenDlg::mouseDoubleClickEvent(QMouseEvent *) {
    tick(m_holdTimer);
}
