// What the four lists of visual items share: items in insertion order, found by their name
// (exactly, the first match), and removal deferred to the next build of the scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/scene/itemcodes.h"

class vtkAlgorithm;
class vtkDataObject;
class vtkRenderer;

// Gives an algorithm a data object as its input, unless it already has it: a new input would make
// the whole pipeline behind it run again.
void feedData(vtkAlgorithm *algorithm, vtkDataObject *data);

// Entry: an item's fields as `item` (whose name, or text for labels, is the key) with its pipeline,
// and `const std::string &key() const` and `void removeActors(vtkRenderer *)`.
template <class Entry> class ItemList {
public:
    using Item = decltype(Entry::item);

    std::size_t count() const { return entries_.size(); }

    Item *findByName(const std::string &name) const {
        const std::ptrdiff_t i = position(name);
        return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)]->item;
    }
    bool nameInUse(const std::string &name) const { return position(name) >= 0; }

    // The named item leaves the list at once (no search, count or script sees it again); its
    // actors leave the renderer at the next build or hiding of the list, so that several removals
    // made while the list is hidden all hold.
    bool markForRemoval(const std::string &name) {
        const std::ptrdiff_t i = position(name);
        if (i < 0)
            return false;
        removed_.push_back(std::move(entries_[static_cast<std::size_t>(i)]));
        entries_.erase(entries_.begin() + i);
        return true;
    }

    void removeActors(vtkRenderer *renderer) {
        removePending(renderer);
        for (const auto &entry : entries_)
            entry->removeActors(renderer);
    }

    // Every item and its pipeline released.
    void reset() {
        entries_.clear();
        removed_.clear();
    }

    const Entry &entry(std::size_t i) const { return *entries_[i]; }

protected:
    // Appends a new item unless the list is full or the key is in use.
    ItemResult insert(const std::string &key, Item item, std::size_t limit) {
        if (entries_.size() >= limit)
            return ItemResult::ListFull;
        if (nameInUse(key))
            return ItemResult::NameInUse;
        auto entry = std::make_unique<Entry>();
        entry->item = std::move(item);
        entries_.push_back(std::move(entry));
        return ItemResult::Done;
    }

    // The actors of the removed items leave the renderer and their pipelines are released.
    void removePending(vtkRenderer *renderer) {
        for (const auto &entry : removed_)
            entry->removeActors(renderer);
        removed_.clear();
    }

    // A build: the pending removal first, then each item in order, a hidden one taken out of the
    // renderer and a visible one handed to `buildOne`.
    template <class BuildOne> void buildEach(vtkRenderer *renderer, BuildOne buildOne) {
        removePending(renderer);
        for (const auto &entry : entries_) {
            if (entry->item.visible)
                buildOne(*entry);
            else
                entry->removeActors(renderer);
        }
    }

private:
    std::ptrdiff_t position(const std::string &name) const {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i]->key() == name)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<Entry>> removed_; // out of the list, actors still to take out
};
