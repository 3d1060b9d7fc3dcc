/*
 * Places widgets by asking a rule for a map of rectangles and matching it to the names the widgets
 * were added under. addNamed stores name and item together, and setGeometry looks each name up
 * whenever Qt lays the parent out. The layout puts no size demand of its own on the parent.
 */
#include "mainapp/fieldimport/ui/placeslayout.h"

#include <QWidget>

namespace fieldimportui {

PlacesLayout::PlacesLayout(QWidget *parent, Places places) : QLayout(parent), places_(std::move(places)) {
    setContentsMargins(0, 0, 0, 0);
    // The rule decides every size: the laid-out widget gets no minimum from this layout.
    setSizeConstraint(QLayout::SetNoConstraint);
}

// QLayout leaves its items to the subclass. Deleting a QWidgetItem does not delete its widget,
// which belongs to its parent.
PlacesLayout::~PlacesLayout() {
    for (const Entry &e : entries_)
        delete e.item;
}

void PlacesLayout::addNamed(const QString &name, QWidget *widget) {
    addChildWidget(widget);
    entries_.push_back({name, new QWidgetItem(widget)});
    invalidate();
}

void PlacesLayout::addItem(QLayoutItem *item) {
    entries_.push_back({QString(), item});
}

QLayoutItem *PlacesLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].item : nullptr;
}

// The caller owns the returned item; null past the end is what stops loops that empty a layout.
QLayoutItem *PlacesLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem *item = entries_[static_cast<std::size_t>(index)].item;
    entries_.erase(entries_.begin() + index);
    return item;
}

int PlacesLayout::count() const {
    return static_cast<int>(entries_.size());
}

QSize PlacesLayout::sizeHint() const {
    return parentWidget() ? parentWidget()->size() : QSize();
}

QSize PlacesLayout::minimumSize() const {
    return QSize(0, 0);
}

void PlacesLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    // The rule is asked once per pass and is not given rect, so it must know the current size
    // itself.
    const QMap<QString, QRect> places = places_();
    for (const Entry &e : entries_) {
        const auto place = places.find(e.name);
        if (place == places.end())
            continue;
        // Hidden widgets are placed too, so that a view shown later is already where it belongs.
        if (QWidget *w = e.item->widget())
            w->setGeometry(*place);
        else
            e.item->setGeometry(*place);
    }
}

} // namespace fieldimportui
