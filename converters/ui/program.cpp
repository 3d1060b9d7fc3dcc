/*
 * Runs a converter program from its command line: an import window over either real dialogs or
 * scripted ones. Giving one of the options is enough to switch to the scripted pair, after which
 * the scripted run appends the file, opens the review window and arranges the picture. Those steps
 * happen before the event loop starts; the picture is taken from inside the loop by a timer, which
 * also ends the program.
 */
#include "converters/ui/program.h"

#include "converters/ui/importform.h"
#include "converters/ui/reviewform.h"
#include "platform/qt/capture.h"
#include "platform/qt/gridview.h"
#include "platform/qt/qtfiledialog.h"
#include "platform/qt/qtprompt.h"
#include "platform/scriptedprompt.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

namespace conv::ui {

namespace {

// A prompt that answers like a user pressing Enter and reports every box on stderr.
class LoggingPrompt : public quarvo::ScriptedPrompt {
public:
    quarvo::PromptAnswer message(const std::string &text, const std::string &title,
                                 quarvo::PromptStyle style) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return ScriptedPrompt::message(text, title, style);
    }
    using ScriptedPrompt::message;
};

void scriptedRun(ImportForm &form, quarvo::ScriptedFileDialog &dialog, const QString &file,
                 const QString &review, const QString &capture) {
    if (!file.isEmpty()) {
        dialog.answer(file.toStdString());
        form.chooseInstrumentFile();
        form.append();
    }
    if (review == QLatin1String("electrodes"))
        form.reviewElectrodes();
    else if (review == QLatin1String("quadrupoles"))
        form.reviewQuadrupoles();
    // Without a picture to take, no timer is set, and the windows stay open until they are closed.
    if (capture.isEmpty())
        return;
    // Let the windows take their size and paint before the picture is taken.
    QTimer::singleShot(800, &form, [&form, capture] {
        // The form is also the timer's context object, so Qt drops the call if the form is
        // destroyed first and the captured reference is not used after that.
        QWidget *window = form.review() ? static_cast<QWidget *>(form.review()) : &form;
        int status = quarvo::saveWidgetPicture(*window, capture) ? 0 : 1;
        if (ReviewForm *r = form.review()) {
            QWidget *table = r->mode() == ReviewForm::Mode::Quadrupoles
                                 ? static_cast<QWidget *>(&r->quadrupoleView())
                                 : static_cast<QWidget *>(&r->electrodeView());
            // The table's corner is converted to the captured window's coordinates, so the printed
            // rectangle can be looked up in the picture.
            const QPoint at = table->mapTo(window, QPoint(0, 0));
            std::printf("table %d %d %d %d\n", at.x(), at.y(), table->width(), table->height());
            std::fflush(stdout);
        }
        // The status becomes the result of exec() and so of runConverter: 0 for a saved picture, 1
        // for a failed one.
        QApplication::exit(status);
    });
}

} // namespace

int runConverter(review::Program program, int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvo"));
    QCommandLineParser parser;
    const QCommandLineOption append(QStringLiteral("append"), QStringLiteral("Instrument file to append."),
                                    QStringLiteral("file"));
    const QCommandLineOption review(QStringLiteral("review"), QStringLiteral("electrodes or quadrupoles."),
                                    QStringLiteral("mode"));
    const QCommandLineOption capture(QStringLiteral("capture"), QStringLiteral("Picture to save."),
                                     QStringLiteral("png"));
    parser.addOptions({append, review, capture});
    parser.addHelpOption();
    parser.process(app);
    const bool scripted = parser.isSet(append) || parser.isSet(review) || parser.isSet(capture);

    // Both pairs are built whichever is used, and before the form, so they outlive it.
    quarvo::QtPrompt qtPrompt;
    LoggingPrompt loggingPrompt;
    quarvo::QtFileDialog qtDialog;
    quarvo::ScriptedFileDialog scriptedDialog;
    quarvo::Prompt &prompt = scripted ? static_cast<quarvo::Prompt &>(loggingPrompt) : qtPrompt;
    quarvo::FileDialog &dialog = scripted ? static_cast<quarvo::FileDialog &>(scriptedDialog) : qtDialog;

    ImportForm form(program, prompt, dialog);
    // The form needs a dialog to be constructed, so the dialog can get its parent only afterwards.
    qtDialog.setParent(&form);
    form.show();
    if (scripted)
        scriptedRun(form, scriptedDialog, parser.value(append), parser.value(review), parser.value(capture));
    return app.exec();
}

} // namespace conv::ui
