#include "converter/assemble/DomainMesh.h"

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Elements/Elements.h"
#include "MeshLib/ItemArray.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Node.h"
#include "converter/model/AbaqusElementTypes.h"
#include "converter/model/NameLookup.h"
#include "converter/model/OrderedLookup.h"
#include "geometry/Vector3.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace
{
using MaterialIndex = std::map<std::string, std::int32_t>;

/// Element label -> material id of the first section (in order) whose set
/// exists, contains the label and names a known material.
NumberMap materialIdsByLabel(std::vector<InpSection> const& sections, InpSetMap const& elsets,
                             MaterialIndex const& material_index)
{
    std::vector<NumberMap::value_type> ids;
    for (auto const& section : sections)
    {
        auto const set = NameLookup::findNamed(elsets, section.elset, "ELSET");
        if (set == elsets.end())
            continue;
        auto const material = NameLookup::findNamed(material_index, section.material, "material");
        if (material == material_index.end())
            continue;
        for (auto const label : set->second)
            ids.emplace_back(label, static_cast<std::uint64_t>(material->second));
    }
    // An earlier section keeps a label: a stable sort keeps the section
    // order among equal labels, and unique keeps the first.
    auto const by_label = [](auto const& a, auto const& b) { return a.first < b.first; };
    if (!std::is_sorted(ids.begin(), ids.end(), by_label))
        std::stable_sort(ids.begin(), ids.end(), by_label);
    ids.erase(std::unique(ids.begin(), ids.end(),
                          [](auto const& a, auto const& b) { return a.first == b.first; }),
              ids.end());
    NumberMap map;
    map.assign(std::move(ids));
    return map;
}

/// The material id of an element label, 0 for a label no section covers.
/// Labels asked for in ascending order are found without a search.
class MaterialIdOf
{
public:
    explicit MaterialIdOf(NumberMap ids) : ids_(std::move(ids)), lookup_(ids_) {}
    MaterialIdOf(MaterialIdOf const&) = delete;
    MaterialIdOf& operator=(MaterialIdOf const&) = delete;

    std::int32_t operator()(std::uint64_t const label)
    {
        auto const it = lookup_.find(label);
        return it == lookup_.end() ? 0 : static_cast<std::int32_t>(it->second);
    }

private:
    NumberMap const ids_;
    OrderedLookup<NumberMap> lookup_;
};

/// Node number -> position in the node list: a table indexed by number when
/// the numbers are dense enough, a hash map otherwise.
class NodePositions
{
public:
    explicit NodePositions(NumberMap const& numbers)
    {
        std::uint64_t const largest = numbers.empty() ? 0 : std::prev(numbers.end())->first;
        if (largest / 4 < numbers.size() + 1024)
        {
            table_.assign(largest + 1, none);
            for (auto const& [number, position] : numbers)
                table_[number] = position;
            return;
        }
        sparse_.reserve(numbers.size());
        for (auto const& [number, position] : numbers)
            sparse_.emplace(number, position);
    }

    /// The position of `number`, or `none`.
    std::uint64_t find(std::uint64_t const number) const
    {
        if (!table_.empty() || sparse_.empty())
            return number < table_.size() ? table_[number] : none;
        auto const it = sparse_.find(number);
        return it == sparse_.end() ? none : it->second;
    }

    static constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

private:
    std::vector<std::uint64_t> table_;
    std::unordered_map<std::uint64_t, std::uint64_t> sparse_;
};

/// Translation, then rotation about the axis a -> b (Rodrigues' formula).
void place(InpInstance const& instance, InpNode& node)
{
    if (instance.has_translation)
    {
        node.x += instance.translation[0];
        node.y += instance.translation[1];
        node.z += instance.translation[2];
    }
    if (!instance.has_rotation)
        return;
    using namespace MathLib::VectorOperators;
    auto const& r = instance.rotation;
    MathLib::Vector3 const a{r[0], r[1], r[2]};
    MathLib::Vector3 const axis = MathLib::Vector3{r[3], r[4], r[5]} - a;
    double const length = MathLib::norm(axis);
    if (!(length > 1e-30))
        return;
    double const pi = 3.141592653589793;
    double const theta = r[6] * pi / 180.0;
    MathLib::Vector3 const v = MathLib::Vector3{node.x, node.y, node.z} - a;
    auto const p = MathLib::rodrigues(a, v, axis / length, theta);
    node.x = p[0];
    node.y = p[1];
    node.z = p[2];
}

/// The nodes and elements of the domain mesh, in a few large blocks.
struct DomainItems final : MeshLib::Mesh::ItemStorage
{
    explicit DomainItems(std::size_t const node_count) : nodes(node_count) {}
    MeshLib::ItemArray<MeshLib::Node> nodes;
    MeshLib::ElementBlocks elements;
};

/// The domain mesh while it is put together: its items, their lists, and
/// one material id per element.
struct DomainParts
{
    std::unique_ptr<DomainItems> items;
    std::vector<MeshLib::Node*> nodes;
    std::vector<MeshLib::Element*> elements;
    std::vector<std::int32_t> material_ids;
    unsigned dimension = 0;
};

/// Counts the elements converted and skipped per type. Decks list their
/// elements type by type: the count of the type met last serves again
/// without a search.
class TypeCounts
{
public:
    explicit TypeCounts(ElementTally& counts) : counts_(counts) {}

    ElementTypeCount& of(std::string const& type)
    {
        if (last_type_ == nullptr || *last_type_ != type)
        {
            last_type_ = &type;
            last_count_ = &counts_[type];
        }
        return *last_count_;
    }

    void skip(std::string const& type, std::string_view reason)
    {
        auto& count = of(type);
        ++count.skipped;
        if (count.reason.empty())
            count.reason = reason;
    }

private:
    ElementTally& counts_;
    std::string const* last_type_ = nullptr;
    ElementTypeCount* last_count_ = nullptr;
};

template <typename T>
T const& ownOrPart(T const& own, InpPart const* part, T InpPart::*member)
{
    return own.empty() && part ? part->*member : own;
}
} // namespace

MaterialIndex buildMaterialIndexMap(InpModel const& model)
{
    MaterialIndex index;
    std::int32_t k = 0;
    for (auto const& [name, material] : model.materials)
    {
        (void)material;
        index.emplace_hint(index.end(), name, k++);
    }
    return index;
}

CombinedMesh combineDeckMesh(InpModel const& model, MaterialIndex const& material_index)
{
    CombinedMesh combined;
    if (model.instances.empty())
    {
        combined.nodes = model.nodes;
        combined.elements = model.elements;
        MaterialIdOf ids(materialIdsByLabel(model.sections, model.elsets, material_index));
        combined.material_ids.reserve(combined.elements.size());
        for (auto const element : combined.elements)
            combined.material_ids.push_back(ids(element.id));
        combined.missing_node_labels.resize(combined.elements.size());
        return combined;
    }

    std::uint64_t element_offset = 0;
    for (auto const& [instance_name, instance] : model.instances)
    {
        ZEB_INFO("Processing instance: {:s} (part: {:s})", instance_name, instance.part);
        auto const part_it = NameLookup::findNamed(model.parts, instance.part, "part");
        InpPart const* part = part_it == model.parts.end() ? nullptr : &part_it->second;
        auto const& nodes = ownOrPart(instance.nodes, part, &InpPart::nodes);
        auto const& elements = ownOrPart(instance.elements, part, &InpPart::elements);
        auto const& elsets = ownOrPart(instance.elsets, part, &InpPart::elsets);
        auto const& sections = ownOrPart(instance.sections, part, &InpPart::sections);

        // Label -> position in the combined list; a later node of a label
        // replaces an earlier one.
        std::vector<NumberMap::value_type> label_positions;
        label_positions.reserve(nodes.size());
        for (auto const& source : nodes)
        {
            std::uint64_t const position = combined.nodes.size();
            label_positions.emplace_back(source.id, position);
            InpNode node = source;
            place(instance, node);
            node.id = position + 1;
            combined.nodes.push_back(node);
        }

        NumberMap labels;
        labels.assign(std::move(label_positions));
        NodePositions const position_by_label(labels);

        MaterialIdOf material_ids(materialIdsByLabel(sections, elsets, material_index));
        std::vector<std::uint64_t> element_nodes;
        for (auto const source : elements)
        {
            element_nodes.clear();
            std::optional<std::uint64_t> missing;
            for (auto const label : source.nodes)
            {
                auto const position = position_by_label.find(label);
                if (position == NodePositions::none)
                {
                    missing = label;
                    break;
                }
                element_nodes.push_back(position + 1);
            }
            if (missing)
                element_nodes.clear();
            combined.elements.add(combined.elements.size() + 1, source.type, element_nodes);
            combined.material_ids.push_back(material_ids(source.id));
            combined.missing_node_labels.push_back(missing);
        }

        for (auto const& [set_name, numbers] : elsets)
        {
            auto& combined_set =
                combined.element_sets[fmt::format("{:s}.{:s}", instance_name, set_name)];
            combined_set.reserve(combined_set.size() + numbers.size());
            for (auto const number : numbers)
                combined_set.push_back(number + element_offset);
        }
        element_offset += elements.size();
    }
    return combined;
}

namespace
{
/// The mesh nodes of the deck's nodes, in their order, each numbered by its
/// position; `numbers` receives node number -> position.
void makeNodes(std::vector<InpNode> const& nodes, DomainParts& parts, NumberMap& numbers)
{
    parts.items = std::make_unique<DomainItems>(nodes.size());
    parts.nodes.reserve(nodes.size());
    std::vector<NumberMap::value_type> number_index;
    number_index.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        auto const& n = nodes[i];
        parts.nodes.push_back(parts.items->nodes.emplace(n.x, n.y, n.z, i));
        number_index.emplace_back(n.id, i);
    }
    numbers.assign(std::move(number_index));
}

/// Points the number of every merged slave node of the ties at the
/// position of its master.
void addMergedNodeNumbers(std::map<std::uint64_t, std::uint64_t> const& merge_map,
                          NodePositions const& node_index, NumberMap& numbers)
{
    std::vector<NumberMap::value_type> merged;
    for (auto const& [slave, master] : merge_map)
    {
        if (auto const index = node_index.find(master); index != NodePositions::none)
            merged.emplace_back(slave, index);
    }
    numbers.assign(std::move(merged));
}

/// The mesh elements of the deck's elements, in their order; an element
/// with a node that is not defined, of an unsupported type or with too few
/// nodes is counted as skipped and named. `element_numbers` receives
/// element number -> position, `material_of(i)` gives element i's material.
template <typename MaterialOf>
void makeElements(InpElementList const& elements, CombinedMesh const& combined,
                  NodePositions const& node_index, MaterialOf&& material_of, TypeCounts& counts,
                  DomainParts& parts, std::vector<NumberMap::value_type>& element_numbers)
{
    parts.material_ids.reserve(elements.size());
    element_numbers.reserve(elements.size());
    parts.elements.reserve(elements.size());
    std::vector<MeshLib::Node*> element_nodes;
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        auto const element = elements[i];
        if (i < combined.missing_node_labels.size() && combined.missing_node_labels[i])
        {
            ZEB_WARN_CAPPED("Element {:d}: node {:d} not found in node map", element.id,
                            *combined.missing_node_labels[i]);
            counts.skip(element.type, "a node is not defined");
            continue;
        }
        element_nodes.clear();
        bool complete = true;
        for (auto const number : element.nodes)
        {
            auto const index = node_index.find(number);
            if (index == NodePositions::none)
            {
                ZEB_WARN_CAPPED("Element {:d}: node {:d} not found in node map", element.id,
                                number);
                complete = false;
                break;
            }
            element_nodes.push_back(parts.nodes[index]);
        }
        if (!complete)
        {
            counts.skip(element.type, "a node is not defined");
            continue;
        }
        auto* created = createElement(element.type, element_nodes, parts.elements.size(),
                                      parts.items->elements);
        if (!created)
        {
            ZEB_WARN_CAPPED("Skipping unsupported element {:d} of type {:s}", element.id,
                            element.type);
            counts.skip(element.type, findAbaqusElementType(element.type)
                                          ? std::string_view("too few nodes for the type")
                                          : notConvertedReason(element.type));
            continue;
        }
        ++counts.of(element.type).converted;
        parts.dimension = std::max(parts.dimension, created->getDimension());
        element_numbers.emplace_back(element.id, parts.elements.size());
        parts.elements.push_back(created);
        parts.material_ids.push_back(material_of(i));
    }
}

/// Drops the nodes no element uses; the others keep their order and are
/// numbered again, in the node list and in `node_numbers`.
void dropUnusedNodes(DomainParts& parts, NumberMap& node_numbers)
{
    std::vector<bool> used(parts.nodes.size(), false);
    std::size_t used_count = 0;
    for (auto const* e : parts.elements)
    {
        for (unsigned k = 0; k < e->getNodeCount(); ++k)
        {
            auto const index = e->getNode(k)->getID();
            if (!used[index])
            {
                used[index] = true;
                ++used_count;
            }
        }
    }
    if (used_count == parts.nodes.size())
        return;
    ZEB_INFO("Removing {:d} unused nodes ({:d} -> {:d})", parts.nodes.size() - used_count,
             parts.nodes.size(), used_count);
    std::uint64_t constexpr removed = std::numeric_limits<std::uint64_t>::max();
    std::vector<std::uint64_t> new_index(parts.nodes.size(), removed);
    std::vector<MeshLib::Node*> kept;
    kept.reserve(used_count);
    for (std::size_t i = 0; i < parts.nodes.size(); ++i)
    {
        if (used[i])
        {
            new_index[i] = kept.size();
            kept.push_back(parts.nodes[i]);
            parts.nodes[i]->setID(new_index[i]);
        }
    }
    parts.nodes = std::move(kept);
    node_numbers.filter(
        [&](NumberMap::value_type& entry)
        {
            entry.second = new_index[entry.second];
            return entry.second != removed;
        });
}

/// Ties of a deck without instances join nothing: each is named.
void warnTiesNotApplied(InpModel const& model)
{
    for (auto const& tie : model.ties)
    {
        ZEB_WARN("Tie '{:s}' is not applied: tied surfaces are merged only between the "
                 "instances of an assembly",
                 tie.name);
    }
}

/// The mesh of the parts, which it takes over, with their material ids.
std::unique_ptr<MeshLib::Mesh> meshOf(std::string const& mesh_name, DomainParts parts)
{
    auto mesh =
        MeshLib::Mesh::inStorage(mesh_name, std::move(parts.nodes), std::move(parts.elements),
                                 parts.dimension, std::move(parts.items));
    if (auto* ids = mesh->getProperties().addPropertyVector<std::int32_t>(
            "MaterialIDs", MeshLib::MeshItemType::Cell, 1))
    {
        ids->assign(parts.material_ids.begin(), parts.material_ids.end());
    }

    ZEB_INFO("Mesh created: {:d} nodes, {:d} elements, dimension {:d}", mesh->getNodeCount(),
             mesh->getElementCount(), mesh->getDimension());
    return mesh;
}

/// The lists the domain is built from: the deck's own (without instances),
/// or the instances' combined. `release` owns the deck's own lists when
/// they may be freed as soon as they are read.
struct DomainSource
{
    std::vector<InpNode> const& deck_nodes;
    InpElementList const& deck_elements;
    DeckMesh* release = nullptr;
};

/// buildDomainMesh over `source`.
std::unique_ptr<MeshLib::Mesh> buildDomain(InpModel const& model, DomainSource const& source,
                                           std::string const& mesh_name, NumberMap* node_number_map,
                                           NumberMap* element_number_map, ElementTally* tally)
{
    ElementTally own_tally;
    TypeCounts counts(tally ? *tally : own_tally);
    auto const material_index = buildMaterialIndexMap(model);
    // Without instances the deck's own lists are the combined mesh: they are
    // read in place instead of being copied.
    bool const flat = model.instances.empty();
    CombinedMesh combined;
    if (!flat)
        combined = combineDeckMesh(model, material_index);
    auto const& nodes = flat ? source.deck_nodes : combined.nodes;
    auto const& elements = flat ? source.deck_elements : combined.elements;

    if (nodes.empty())
    {
        ZEB_ERR("No nodes found in INP data");
        return nullptr;
    }
    if (elements.empty())
    {
        ZEB_ERR("No elements found in INP data");
        return nullptr;
    }

    std::map<std::uint64_t, std::uint64_t> merge_map;
    if (!model.ties.empty() && !flat)
        merge_map = mergeTiedNodes(model, combined);
    if (flat)
        warnTiesNotApplied(model);

    ZEB_INFO("Building mesh: {:d} nodes, {:d} elements", nodes.size(), elements.size());

    DomainParts parts;
    NumberMap node_numbers;
    makeNodes(nodes, parts, node_numbers);
    // The nodes are read: their list goes before the elements are made.
    if (!flat)
        combined.nodes = {};
    else if (source.release)
        source.release->nodes = {};
    std::vector<NumberMap::value_type> element_numbers;
    {
        NodePositions const node_index(node_numbers);
        if (!merge_map.empty())
            addMergedNodeNumbers(merge_map, node_index, node_numbers);
        if (flat)
        {
            MaterialIdOf ids(materialIdsByLabel(model.sections, model.elsets, material_index));
            makeElements(
                elements, combined, node_index,
                [&](std::size_t const i) { return ids(elements.id(i)); }, counts, parts,
                element_numbers);
        }
        else
        {
            makeElements(
                elements, combined, node_index,
                [&](std::size_t const i)
                { return i < combined.material_ids.size() ? combined.material_ids[i] : 0; },
                counts, parts, element_numbers);
        }
    }
    if (!flat)
        combined = {};
    else if (source.release)
        source.release->elements = {};

    if (parts.elements.empty())
    {
        ZEB_ERR("No valid elements created");
        return nullptr;
    }
    if (element_number_map)
    {
        element_number_map->clear();
        element_number_map->assign(std::move(element_numbers));
    }

    dropUnusedNodes(parts, node_numbers);
    if (node_number_map)
        *node_number_map = std::move(node_numbers);

    return meshOf(mesh_name, std::move(parts));
}

} // namespace

std::unique_ptr<MeshLib::Mesh> buildDomainMesh(InpModel const& model, std::string const& mesh_name,
                                               NumberMap* node_number_map,
                                               NumberMap* element_number_map, ElementTally* tally)
{
    return buildDomain(model, {model.nodes, model.elements}, mesh_name, node_number_map,
                       element_number_map, tally);
}

DeckMesh takeDeckMesh(InpModel& model)
{
    DeckMesh deck;
    deck.nodes = std::move(model.nodes);
    deck.elements = std::move(model.elements);
    model.nodes.clear();
    model.elements.clear();
    return deck;
}

std::vector<std::string> elementTypesOf(InpModel const& model, InpElementList const& deck_elements)
{
    std::vector<std::string> types;
    std::set<std::string> seen;
    auto const add = [&](InpElementList const& elements)
    {
        for (auto const& type : elements.types())
        {
            if (seen.insert(type).second)
                types.push_back(type);
        }
    };
    for (auto const& [name, part] : model.parts)
        add(part.elements);
    for (auto const& [name, instance] : model.instances)
        add(instance.elements);
    add(deck_elements);
    return types;
}

// The deck is taken by value, so that its lists are freed once the domain is built.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
DomainAssembly assembleDomain(InpModel const& model, DeckMesh deck, std::string const& mesh_name)
{
    DomainAssembly assembly;
    assembly.element_types = elementTypesOf(model, deck.elements);
    assembly.material_ids = buildMaterialIndexMap(model);
    assembly.mesh =
        buildDomain(model, {deck.nodes, deck.elements, &deck}, mesh_name, &assembly.node_numbers,
                    &assembly.element_numbers, &assembly.elements);
    return assembly;
}
