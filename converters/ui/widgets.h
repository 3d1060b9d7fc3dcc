// Small helpers that lay the converters' windows out in twips, as their designs give them.
#pragma once

#include <QFont>
#include <QWidget>

namespace conv::ui {

constexpr int twips(int t) {
    return t / 15;
}

inline void place(QWidget *w, int left, int top, int width, int height) {
    w->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

inline QFont verdana(double points, bool bold = false) {
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Creates a child with an object name, a place in twips and the small Verdana face.
template <typename W, typename... Args>
W *make(QWidget *parent, const char *name, int left, int top, int width, int height, Args &&...args) {
    W *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setFont(verdana(8.25));
    place(w, left, top, width, height);
    return w;
}

} // namespace conv::ui
