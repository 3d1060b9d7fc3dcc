// The programs' Help: the user's guide page beside the program, shown by the desktop's opener, or in the
// program's own help window when the opener cannot be started (a desktop without xdg-open, or without a
// program behind it). The help window is a text browser that follows the guide's links between its pages.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <string>

class QTextBrowser;
class QToolButton;

namespace quarvo {

enum class HelpShown { ByOpener, InHelpWindow, Missing };

// Shows the page; Missing (and nothing shown) when the page is not there. The opener is xdg-open, or the
// program named by QUARVO_OPENER.
HelpShown showHelp(const QString &page);

// The text of a missing page: "Help not found!" and the path it was looked for at.
std::string helpNotFound(const QString &page);

// Where a window that would like `wanted` goes on a screen whose free area is `available`: made smaller
// where that area is small, and centred on it, so that the whole window with its title bar lies on the
// screen (a window manager that places windows by the pointer may push a tall one off the bottom).
QRect placedOnScreen(const QSize &wanted, const QRect &available);

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);
    void showPage(const QString &page);
    QTextBrowser *browser() const { return browser_; }

private:
    QTextBrowser *browser_ = nullptr;
    QToolButton *back_ = nullptr, *forward_ = nullptr, *home_ = nullptr;
};

// The program's one help window (made at its first use); tests look at it.
HelpWindow *helpWindow();

} // namespace quarvo
