// The Explorer window: the project tree of the open project, shown from the tree model, with the logo
// below it. Its title is the project kind.
#pragma once

#include "mainapp/shell/projecttree.h"

#include <QWidget>
#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

class ExplorerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExplorerWindow(QWidget *parent = nullptr);

    QTreeWidget *tree() const { return tree_; }
    // Rebuilds the tree from the model: items, parents, bold flags and grey colour.
    void showTree(const ProjectTree &model);
    std::function<void(std::size_t)> itemClicked;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QTreeWidget *tree_ = nullptr;
    QLabel *logo_ = nullptr;
    std::vector<QTreeWidgetItem *> items_;
};

// The tree's place in a window of the given size: 6/10 of the height, 9/10 of the width, from W/20, H/40;
// the logo centred below it, 20 units lower.
struct TreeLayout {
    int treeX, treeY, treeW, treeH, logoX, logoY;
};
TreeLayout treeLayout(int width, int height, int logoWidth);

} // namespace shell
