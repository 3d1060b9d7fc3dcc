/*
 * Runs a modal Yes/No question whose two button handlers write the shared answer by reference; the
 * call copies that answer once the dialog's event loop has ended. Both buttons accept the dialog,
 * so its result code does not tell Yes from No.
 */
#include "mainapp/shell/ui/messages.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

std::int16_t askMessages(QWidget *parent, const std::string &caption, const std::string &message,
                         const std::string &content, const std::string &question,
                         std::int16_t &messagesAnswer) {
    // Taken before the window opens: with 5 here, Yes returns -1 and the close box returns 5, and
    // in both cases the caller's variable is 5 again afterwards.
    const std::int16_t before = messagesAnswer;
    QDialog window(parent);
    window.setObjectName("frmMessages");
    window.setWindowTitle(QString::fromStdString(caption));
    window.setFont(QFont("Verdana", 8));
    window.resize(810, 259);
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(QString::fromStdString(message), &window);
    label->setObjectName("lblMessage");
    layout->addWidget(label);
    // Line ends are reduced to a single line feed before display.
    auto *text = new QPlainTextEdit(QString::fromStdString(content).replace("\r\n", "\n"), &window);
    text->setObjectName("txtContent");
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    layout->addWidget(text);
    auto *row = new QHBoxLayout;
    auto *ask = new QLabel(QString::fromStdString(question), &window);
    ask->setObjectName("lblAsk");
    ask->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *yes = new QPushButton("Yes", &window);
    yes->setObjectName("cmdOK");
    auto *no = new QPushButton("No", &window);
    no->setObjectName("cmdCancel");
    row->addWidget(ask, 1);
    row->addWidget(yes);
    row->addWidget(no);
    layout->addLayout(row);
    QObject::connect(yes, &QPushButton::clicked, &window, [&] {
        messagesAnswer = -1;
        window.accept();
    });
    QObject::connect(no, &QPushButton::clicked, &window, [&] {
        messagesAnswer = 0;
        window.accept();
    });
    window.exec();
    // Has to be copied before the next statement overwrites it with the earlier value.
    const std::int16_t answer = messagesAnswer;
    messagesAnswer = before;
    return answer;
}

} // namespace shell
