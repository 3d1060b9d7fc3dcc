/*
 * Shows a frameless window that fades in on a repeating 38 ms timer, stays for the display time
 * and then accepts itself. Timer events and mouse clicks all go through tick(): alpha_ counts the
 * fade, holdTimer_ is 0 until the hold starts, and a tick carrying the hold timer's id closes the
 * window. A click passes holdTimer_ itself, so it closes the window during the hold but only moves
 * the fade on by one step before.
 */
#include "viewer/ui/splash.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

SplashScreenDialog::SplashScreenDialog(int displayTimeMs, QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), displayTime_(displayTimeMs) {
    setObjectName("splash");
    setFixedSize(420, 240);
    setWindowOpacity(0.0);
    fadeTimer_ = startTimer(38);
}

void SplashScreenDialog::paintEvent(QPaintEvent *) {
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

void SplashScreenDialog::tick(int timerId) {
    // alpha_ runs 0, 7, ... 252, 259, so 37 ticks fade and the 38th starts the hold. The fade
    // timer still fires after that, but its id no longer matches.
    if (alpha_ > 254) {
        if (holdTimer_ == 0) {
            holdTimer_ = startTimer(std::max(1, displayTime_));
            setWindowOpacity(1.0);
        } else if (timerId == holdTimer_) {
            closeNow();
        }
        return;
    }
    setWindowOpacity((alpha_ & 0xFF) / 255.0);
    alpha_ += 7;
}

void SplashScreenDialog::closeNow() {
    if (fadeTimer_)
        killTimer(fadeTimer_);
    if (holdTimer_)
        killTimer(holdTimer_);
    fadeTimer_ = 0;
    accept();
    if (parentWidget())
        parentWidget()->repaint();
}

void SplashScreenDialog::timerEvent(QTimerEvent *event) {
    tick(event->timerId());
}

void SplashScreenDialog::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        pressed_ = true;
}

void SplashScreenDialog::mouseReleaseEvent(QMouseEvent *event) {
    if (rect().contains(event->pos()) && pressed_)
        tick(holdTimer_);
    pressed_ = false;
}

void SplashScreenDialog::mouseDoubleClickEvent(QMouseEvent *) {
    tick(holdTimer_);
}
