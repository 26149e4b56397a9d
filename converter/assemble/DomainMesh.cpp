#include "converter/assemble/DomainMesh.h"

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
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

/// Owns nodes and elements until they are handed to a mesh.
struct MeshParts
{
    std::vector<MeshLib::Node*> nodes;
    std::vector<MeshLib::Element*> elements;

    MeshParts() = default;
    MeshParts(MeshParts const&) = delete;
    MeshParts& operator=(MeshParts const&) = delete;
    ~MeshParts()
    {
        for (auto* e : elements)
            delete e;
        for (auto* n : nodes)
            delete n;
    }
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
        for (auto const& element : combined.elements)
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
        for (auto const& source : elements)
        {
            InpElement element;
            element.id = combined.elements.size() + 1;
            element.type = source.type;
            element.nodes.reserve(source.nodes.size());
            std::optional<std::uint64_t> missing;
            for (auto const label : source.nodes)
            {
                auto const position = position_by_label.find(label);
                if (position == NodePositions::none)
                {
                    missing = label;
                    break;
                }
                element.nodes.push_back(position + 1);
            }
            if (missing)
                element.nodes.clear();
            combined.elements.push_back(std::move(element));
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
/// buildDomainMesh over the deck's own lists `deck_nodes` and
/// `deck_elements`, read when the model has no instances.
std::unique_ptr<MeshLib::Mesh> buildDomain(InpModel const& model,
                                           std::vector<InpNode> const& deck_nodes,
                                           std::vector<InpElement> const& deck_elements,
                                           std::string const& mesh_name, NumberMap* node_number_map,
                                           NumberMap* element_number_map, ElementTally* tally)
{
    ElementTally own_tally;
    ElementTally& counts = tally ? *tally : own_tally;
    // Decks list their elements type by type: the count of the type met
    // last serves again without a search.
    std::string const* last_type = nullptr;
    ElementTypeCount* last_count = nullptr;
    auto const countOf = [&](std::string const& type) -> ElementTypeCount&
    {
        if (last_type == nullptr || *last_type != type)
        {
            last_type = &type;
            last_count = &counts[type];
        }
        return *last_count;
    };
    auto const skip = [&countOf](std::string const& type, std::string_view reason)
    {
        auto& count = countOf(type);
        ++count.skipped;
        if (count.reason.empty())
            count.reason = reason;
    };
    auto const material_index = buildMaterialIndexMap(model);
    // Without instances the deck's own lists are the combined mesh: they are
    // read in place instead of being copied.
    bool const flat = model.instances.empty();
    CombinedMesh combined;
    if (!flat)
        combined = combineDeckMesh(model, material_index);
    auto const& nodes = flat ? deck_nodes : combined.nodes;
    auto const& elements = flat ? deck_elements : combined.elements;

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
    {
        for (auto const& tie : model.ties)
        {
            ZEB_WARN("Tie '{:s}' is not applied: tied surfaces are merged only between the "
                     "instances of an assembly",
                     tie.name);
        }
    }

    ZEB_INFO("Building mesh: {:d} nodes, {:d} elements", nodes.size(), elements.size());

    MeshParts parts;
    parts.nodes.reserve(nodes.size());
    std::vector<NumberMap::value_type> number_index;
    number_index.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        auto const& n = nodes[i];
        parts.nodes.push_back(new MeshLib::Node(n.x, n.y, n.z, i));
        number_index.emplace_back(n.id, i);
    }
    NumberMap node_numbers;
    node_numbers.assign(std::move(number_index));
    NodePositions const node_index(node_numbers);
    if (!merge_map.empty())
    {
        std::vector<NumberMap::value_type> merged;
        for (auto const& [slave, master] : merge_map)
        {
            if (auto const index = node_index.find(master); index != NodePositions::none)
                merged.emplace_back(slave, index);
        }
        node_numbers.assign(std::move(merged));
    }

    std::optional<MaterialIdOf> flat_material_ids;
    if (flat)
        flat_material_ids.emplace(materialIdsByLabel(model.sections, model.elsets, material_index));

    std::vector<std::int32_t> material_ids;
    material_ids.reserve(elements.size());
    std::vector<NumberMap::value_type> element_numbers;
    element_numbers.reserve(elements.size());
    parts.elements.reserve(elements.size());
    std::vector<MeshLib::Node*> element_nodes;
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        auto const& element = elements[i];
        if (i < combined.missing_node_labels.size() && combined.missing_node_labels[i])
        {
            ZEB_WARN_CAPPED("Element {:d}: node {:d} not found in node map", element.id,
                            *combined.missing_node_labels[i]);
            skip(element.type, "a node is not defined");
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
            skip(element.type, "a node is not defined");
            continue;
        }
        auto* created = createElement(element.type, element_nodes, i);
        if (!created)
        {
            ZEB_WARN_CAPPED("Skipping unsupported element {:d} of type {:s}", element.id,
                            element.type);
            skip(element.type, findAbaqusElementType(element.type)
                                   ? std::string_view("too few nodes for the type")
                                   : notConvertedReason(element.type));
            continue;
        }
        ++countOf(element.type).converted;
        element_numbers.emplace_back(element.id, parts.elements.size());
        parts.elements.push_back(created);
        if (flat)
            material_ids.push_back((*flat_material_ids)(element.id));
        else
            material_ids.push_back(i < combined.material_ids.size() ? combined.material_ids[i] : 0);
    }
    flat_material_ids.reset();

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

    // Nodes used by no element are dropped; the others keep their order.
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
    if (used_count < parts.nodes.size())
    {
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
            else
            {
                delete parts.nodes[i];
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
    if (node_number_map)
        *node_number_map = std::move(node_numbers);

    auto mesh = MeshLib::createMesh(mesh_name, std::move(parts.nodes), std::move(parts.elements));
    parts.nodes.clear();
    parts.elements.clear();

    if (auto* ids = mesh->getProperties().addPropertyVector<std::int32_t>(
            "MaterialIDs", MeshLib::MeshItemType::Cell, 1))
    {
        ids->assign(material_ids.begin(), material_ids.end());
    }

    ZEB_INFO("Mesh created: {:d} nodes, {:d} elements, dimension {:d}", mesh->getNodeCount(),
             mesh->getElementCount(), mesh->getDimension());
    return mesh;
}

} // namespace

std::unique_ptr<MeshLib::Mesh> buildDomainMesh(InpModel const& model, std::string const& mesh_name,
                                               NumberMap* node_number_map,
                                               NumberMap* element_number_map, ElementTally* tally)
{
    return buildDomain(model, model.nodes, model.elements, mesh_name, node_number_map,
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

std::vector<std::string> elementTypesOf(InpModel const& model,
                                        std::vector<InpElement> const& deck_elements)
{
    std::vector<std::string> types;
    std::set<std::string> seen;
    auto const add = [&](std::vector<InpElement> const& elements)
    {
        for (auto const& element : elements)
        {
            // Decks list their elements type by type.
            if ((types.empty() || element.type != types.back()) && seen.insert(element.type).second)
                types.push_back(element.type);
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
    assembly.mesh = buildDomain(model, deck.nodes, deck.elements, mesh_name, &assembly.node_numbers,
                                &assembly.element_numbers, &assembly.elements);
    return assembly;
}
