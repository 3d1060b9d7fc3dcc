// A layout that puts each of its widgets where a placement rule says, by the name it was added under. The
// import workspace uses it for the resize rule of its frames (mainapp/fieldimport/layout.h), whose places
// follow the window's size in proportion; what lies inside a panel is laid out by box and grid layouts.
#pragma once

#include <QLayout>
#include <QMap>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace fieldimportui {

class PlacesLayout : public QLayout {
public:
    // The place of every named widget, in the coordinates of the widget laid out; a widget without a place
    // keeps where it is.
    using Places = std::function<QMap<QString, QRect>()>;

    PlacesLayout(QWidget *parent, Places places);
    ~PlacesLayout() override;

    // The widget, a child of the laid-out widget, goes where the rule places `name`.
    void addNamed(const QString &name, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry {
        QString name;
        QLayoutItem *item;
    };
    std::vector<Entry> entries_;
    Places places_;
};

} // namespace fieldimportui
