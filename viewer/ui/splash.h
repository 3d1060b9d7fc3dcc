// The splash window: the program's picture fading in, held for a display time, closed early by a
// click once fully shown.
#pragma once

#include <QDialog>

class SplashScreenDlg : public QDialog {
    Q_OBJECT
public:
    SplashScreenDlg(int displayTimeMs, QWidget *parent = nullptr);
    int alpha() const { return m_alpha; }
    bool holding() const { return m_holdTimer != 0; }
    void tick(int timerId);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void closeNow();
    int m_displayTime;
    int m_alpha = 0;
    int m_fadeTimer = 0;
    int m_holdTimer = 0;
    bool m_pressed = false;
};
