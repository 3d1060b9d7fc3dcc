/*
 * Shows a guide page by handing it to an external opener program, and falls back to one shared
 * text browser window when that program is not found or does not start. showHelp() leads: it
 * checks the page, tries the opener, and otherwise loads the page into the window before placing
 * and raising it. From then on the browser's signals carry link clicks, button states and the
 * title.
 */
#include "platform/qt/helpwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace quarvo {

namespace {
// The pointer turns null by itself when the window is destroyed, so helpWindow() makes a new one
// instead of handing out a dangling pointer.
QPointer<HelpWindow> theWindow;
}

HelpWindow *helpWindow() {
    if (!theWindow) {
        theWindow = new HelpWindow;
        theWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        // The window has no parent that would delete it, so it goes when the application quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, theWindow.data(), &QObject::deleteLater);
    }
    return theWindow;
}

std::string helpNotFound(const QString &page) {
    return "Help not found!\n" + page.toStdString();
}

// Width and height are bounded separately: 900 x 760 wanted on a free area of 1600 x 700 is held
// against 1440 x 630 and becomes 900 x 630.
QRect placedOnScreen(const QSize &wanted, const QRect &available) {
    // A tenth of the free area stays around the window for its frame.
    const QSize size = wanted.boundedTo(available.size() * 9 / 10);
    QRect placed(QPoint(), size);
    // Centring on the area itself keeps the offset of a second screen or of a panel.
    placed.moveCenter(available.center());
    return placed;
}

namespace {

// The screen of the program's active window, where the user looks; the primary screen otherwise.
QScreen *screenOfUser() {
    if (const QWidget *active = QApplication::activeWindow())
        if (QScreen *screen = active->screen())
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

HelpShown showHelp(const QString &page) {
    if (!QFileInfo(page).isFile())
        return HelpShown::Missing;
    QString opener = qEnvironmentVariable("QUARVO_OPENER");
    if (opener.isEmpty())
        opener = QStringLiteral("xdg-open");
    // An opener with a slash is taken as a path; a bare name is searched for in PATH.
    const bool found = opener.contains('/') ? QFileInfo(opener).isExecutable()
                                            : !QStandardPaths::findExecutable(opener).isEmpty();
    if (found && QProcess::startDetached(opener, {page}))
        return HelpShown::ByOpener;
    HelpWindow *window = helpWindow();
    window->showPage(page);
    // A window the user has open stays where it is.
    if (!window->isVisible())
        if (const QScreen *screen = screenOfUser())
            window->setGeometry(placedOnScreen(QSize(900, 760), screen->availableGeometry()));
    window->show();
    window->raise();
    window->activateWindow();
    return HelpShown::InHelpWindow;
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName("HelpWindow");
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [&](const char *name, const char *caption) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        bar->addWidget(b);
        return b;
    };
    back_ = button("cmdBack", "< Back");
    forward_ = button("cmdForward", "Forward >");
    home_ = button("cmdHome", "Contents");
    bar->addStretch();
    layout->addLayout(bar);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("helpBrowser");
    // Pages of the guide open here; links out of it go to the desktop.
    browser_->setOpenLinks(false);
    // With setOpenLinks off the browser loads nothing on a click, so this handler must. Resolving
    // against the current page turns a relative link into a file URL beside that page.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        const QUrl target = browser_->source().resolved(link);
        if (target.isLocalFile() || target.scheme().isEmpty())
            browser_->setSource(target);
        else
            QDesktopServices::openUrl(target);
    });
    connect(back_, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(home_, &QToolButton::clicked, browser_, &QTextBrowser::home);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle();
        setWindowTitle((title.isEmpty() ? QFileInfo(browser_->source().toLocalFile()).fileName() : title) +
                       " - Help");
    });
    back_->setEnabled(false);
    forward_->setEnabled(false);
    layout->addWidget(browser_);
    resize(900, 760);
}

void HelpWindow::showPage(const QString &page) {
    // The path is made absolute because relative links are resolved against this URL.
    browser_->setSource(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()));
}

} // namespace quarvo
