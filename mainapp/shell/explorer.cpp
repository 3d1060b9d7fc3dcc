/*
 * Shows a project as a tree of items above a logo and reports clicks by item position. showTree
 * rebuilds the tree from the model and records one node per model item, in model order, so the
 * click handler can turn a clicked node back into an index. Positions and sizes come from
 * treeLayout at each resize.
 */
#include "mainapp/shell/explorer.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <cstdlib>
#include <map>

namespace shell {

TreeLayout treeLayout(int width, int height, int logoWidth) {
    TreeLayout l{};
    l.treeH = height * 6 / 10;
    l.treeW = width * 9 / 10;
    l.treeX = width / 20;
    l.treeY = height / 40;
    // Taking the absolute value keeps the offset positive in a narrow window: width 100 and logo
    // 217 give 58, not -58.
    l.logoX = std::abs(width - logoWidth) / 2;
    l.logoY = l.treeH + l.treeY + 1; // 20 twips
    return l;
}

ExplorerWindow::ExplorerWindow(QWidget *parent) : QWidget(parent) {
    setObjectName("Explorer");
    setAutoFillBackground(true);
    setFont(QFont("Verdana", 8));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("TreeView1");
    tree_->header()->hide();
    tree_->setColumnCount(1);
    logo_ = new QLabel(this);
    logo_->setObjectName("ImgTavelcore");
    QPixmap pix(217, 126);
    pix.fill(QColor(0, 70, 140));
    QPainter p(&pix);
    p.setPen(Qt::white);
    p.setFont(QFont("Verdana", 20, QFont::Bold));
    p.drawText(pix.rect(), Qt::AlignCenter, "Quarvo");
    p.end();
    logo_->setPixmap(pix);
    logo_->resize(pix.size());
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == item && itemClicked)
                itemClicked(i);
    });
}

void ExplorerWindow::showTree(const ProjectTree &model) {
    tree_->clear();
    // Clearing the tree deletes its nodes, so the stored pointers must go with them.
    items_.clear();
    std::map<std::string, QTreeWidgetItem *> byKey;
    for (const auto &item : model.items()) {
        QTreeWidgetItem *node = nullptr;
        const auto parent = byKey.find(item.parentKey);
        // A parent is found only if it came earlier in the model; a child listed before it lands
        // at the top level.
        if (item.parentKey.empty() || parent == byKey.end())
            node = new QTreeWidgetItem(tree_);
        else
            node = new QTreeWidgetItem(parent->second);
        node->setText(0, QString::fromStdString(item.text));
        QFont f = tree_->font();
        f.setBold(item.bold);
        node->setFont(0, f);
        node->setForeground(0, item.grey ? QColor(160, 160, 160) : palette().color(QPalette::Text));
        if (!item.key.empty())
            byKey[item.key] = node;
        // Each model item adds one entry, which keeps these indexes equal to model positions.
        items_.push_back(node);
    }
    tree_->expandAll();
}

void ExplorerWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const TreeLayout l = treeLayout(width(), height(), logo_->width());
    tree_->setGeometry(l.treeX, l.treeY, l.treeW, l.treeH);
    logo_->move(l.logoX, l.logoY);
}

} // namespace shell
