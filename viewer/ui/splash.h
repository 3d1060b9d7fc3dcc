// The splash window: the program's picture fading in, held for a display time, closed early by a
// click once fully shown.
#pragma once

#include <QDialog>

class SplashScreenDialog : public QDialog {
    Q_OBJECT
public:
    SplashScreenDialog(int displayTimeMs, QWidget *parent = nullptr);
    int alpha() const { return alpha_; }
    bool holding() const { return holdTimer_ != 0; }
    void tick(int timerId);

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void closeNow();
    int displayTime_;
    int alpha_ = 0;
    int fadeTimer_ = 0;
    int holdTimer_ = 0;
    bool pressed_ = false;
};
