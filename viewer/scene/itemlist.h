// What the four lists of visual items share: items in insertion order, found by their name
// (exactly, the first match), and removal deferred to the next build of the scene.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vtkAlgorithm.h>
#include <vtkDataObject.h>

class vtkRenderer;

// Item result codes of the add operations.
enum ItemResult {
    ItemDone = 100,
    ItemNoDocument = 200,
    ItemListFull = 300,
    ItemNameInUse = 400,
    ItemNoData = 500
};

// Gives an algorithm a data object as its input, unless it already has it: a new input would make
// the whole pipeline behind it run again.
void feedData(vtkAlgorithm *algorithm, vtkDataObject *data);

// Item: a class with `const std::string &key() const` and `void removeActors(vtkRenderer *)`.
template <class Item> class ItemList {
public:
    std::size_t count() const { return items_.size(); }

    Item *findByName(const std::string &name) const {
        for (const auto &item : items_)
            if (item->key() == name)
                return item.get();
        return nullptr;
    }
    bool nameInUse(const std::string &name) const { return findByName(name) != nullptr; }

    // The named item goes at the next build; one removal is pending at a time.
    bool markForRemoval(const std::string &name) {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i]->key() == name) {
                pendingRemoval_ = i;
                return true;
            }
        return false;
    }

    void removeActors(vtkRenderer *renderer) {
        for (const auto &item : items_)
            item->removeActors(renderer);
    }

    Item *at(std::size_t i) const { return items_[i].get(); }
    void append(std::unique_ptr<Item> item) { items_.push_back(std::move(item)); }
    std::vector<std::unique_ptr<Item>> &items() { return items_; }

    void reset() {
        items_.clear();
        pendingRemoval_.reset();
    }

    // Carries out a pending removal: the item's actors leave the renderer, the items behind it
    // move up one place.
    void removePending(vtkRenderer *renderer) {
        if (pendingRemoval_ && *pendingRemoval_ < items_.size()) {
            items_[*pendingRemoval_]->removeActors(renderer);
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(*pendingRemoval_));
        }
        pendingRemoval_.reset();
    }

private:
    std::vector<std::unique_ptr<Item>> items_;
    std::optional<std::size_t> pendingRemoval_;
};
