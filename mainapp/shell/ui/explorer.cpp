#include "mainapp/shell/ui/explorer.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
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
    // Every branch stays expanded, and a double click is the click it begins with: the tree must not fold a
    // branch or move under the pointer between the two presses.
    tree_->setExpandsOnDoubleClick(false);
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
    // A click changes only the bold and grey marks: the items stay, so that the row under the pointer and
    // the scroll position do not change while the user clicks.
    const auto &items = model.items();
    bool sameItems = items.size() == items_.size();
    for (std::size_t i = 0; sameItems && i < items.size(); ++i)
        sameItems = items_[i]->text(0).toStdString() == items[i].text;
    if (!sameItems) {
        const int scrolled = tree_->verticalScrollBar()->value();
        tree_->clear();
        items_.clear();
        std::map<std::string, QTreeWidgetItem *> byKey;
        for (const auto &item : items) {
            const auto parent = byKey.find(item.parentKey);
            QTreeWidgetItem *node = item.parentKey.empty() || parent == byKey.end()
                                        ? new QTreeWidgetItem(tree_)
                                        : new QTreeWidgetItem(parent->second);
            node->setText(0, QString::fromStdString(item.text));
            if (!item.key.empty())
                byKey[item.key] = node;
            items_.push_back(node);
        }
        tree_->expandAll();
        tree_->verticalScrollBar()->setValue(scrolled);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        QFont f = tree_->font();
        f.setBold(items[i].bold);
        items_[i]->setFont(0, f);
        items_[i]->setForeground(0, items[i].grey ? QColor(160, 160, 160) : palette().color(QPalette::Text));
    }
}

void ExplorerWindow::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const TreeLayout l = treeLayout(width(), height(), logo_->width());
    tree_->setGeometry(l.treeX, l.treeY, l.treeW, l.treeH);
    logo_->move(l.logoX, l.logoY);
}

} // namespace shell
