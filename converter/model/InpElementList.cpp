/*
 * Fills and empties the flat arrays that hold a deck's elements. Insertion ends in add(), which
 * keeps one more offset than there are elements: adding 8 and then 4 nodes gives offsets 0, 8, 12.
 * typeIndex() stores a type name once and hands out its index.
 */
#include "converter/model/InpElementList.h"

InpElementList::InpElementList(std::initializer_list<InpElement> elements)
{
    *this = elements;
}

InpElementList& InpElementList::operator=(std::initializer_list<InpElement> elements)
{
    clear();
    for (auto const& element : elements)
        push_back(element);
    return *this;
}

std::uint32_t InpElementList::typeIndex(std::string_view type)
{
    // Decks list their elements type by type: the type met last serves
    // again without a search.
    if (last_type_ < types_.size() && types_[last_type_] == type)
        return last_type_;
    auto const found = std::find(types_.begin(), types_.end(), type);
    if (found == types_.end())
    {
        types_.emplace_back(type);
        last_type_ = static_cast<std::uint32_t>(types_.size() - 1);
    }
    else
    {
        last_type_ = static_cast<std::uint32_t>(found - types_.begin());
    }
    return last_type_;
}

void InpElementList::add(std::uint64_t id, std::string_view type,
                         std::span<std::uint64_t const> nodes)
{
    // The end of one element is the start of the next, so the leading 0 must exist before the
    // first end is appended.
    if (offsets_.empty()) // moved from
        offsets_.push_back(0);
    ids_.push_back(id);
    type_of_.push_back(typeIndex(type));
    labels_.insert(labels_.end(), nodes.begin(), nodes.end());
    offsets_.push_back(labels_.size());
}

void InpElementList::clear()
{
    ids_.clear();
    type_of_.clear();
    offsets_.assign(1, 0);
    labels_.clear();
    types_.clear();
    last_type_ = 0;
}
