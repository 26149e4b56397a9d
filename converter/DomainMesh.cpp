/*
 * Flattens the deck's nodes and elements into one CombinedMesh and gives each element a material
 * number. The name-to-number map from buildMaterialIndexMap is passed to combineDeckMesh, which
 * resolves it through sections and element sets into a label table and looks the elements up
 * there. With instances, each one is placed, renumbered and appended, so node references go
 * through a label table of that instance. In the result, elements, material_ids and
 * missing_node_labels run in parallel: entry i of each belongs to the same element.
 */
#include "converter/DomainMesh.h"

#include <cmath>
#include <unordered_map>

#include "BaseLib/Logging.h"

namespace
{
using MaterialIndex = std::map<std::string, std::int32_t>;

/// Element label -> material id of the first section (in order) whose set
/// exists, contains the label and names a known material.
std::unordered_map<std::uint64_t, std::int32_t> materialIdsByLabel(
    std::vector<InpSection> const& sections, InpSetMap const& elsets,
    MaterialIndex const& material_index)
{
    std::unordered_map<std::uint64_t, std::int32_t> ids;
    for (auto const& section : sections)
    {
        // A section with an unknown set or material is passed over silently, so a later section
        // can still claim its elements.
        auto const set = elsets.find(section.elset);
        if (set == elsets.end())
            continue;
        auto const material = material_index.find(section.material);
        if (material == material_index.end())
            continue;
        for (auto const label : set->second)
            ids.emplace(label, material->second);  // an earlier section keeps it
    }
    return ids;
}

// A label that no usable section covers falls back to 0, which is also the number of the first
// material in name order.
std::int32_t materialIdOf(std::unordered_map<std::uint64_t, std::int32_t> const& ids,
                          std::uint64_t label)
{
    auto const it = ids.find(label);
    return it == ids.end() ? 0 : it->second;
}

/// Translation, then rotation about the axis a -> b (Rodrigues' formula).
void place(InpInstance const& instance, InpNode& node)
{
    // The axis points are not shifted by the translation, so the order matters. With translation
    // (1,0,0) and 90 degrees about z through the origin, node (1,0,0) goes to (2,0,0) and then
    // (0,2,0); rotating first would give (1,1,0).
    if (instance.has_translation)
    {
        node.x += instance.translation[0];
        node.y += instance.translation[1];
        node.z += instance.translation[2];
    }
    if (!instance.has_rotation)
        return;
    // Entries 0-2 are axis point a, 3-5 point b, and 6 is the angle in degrees.
    auto const& r = instance.rotation;
    double const a[3] = {r[0], r[1], r[2]};
    double const axis[3] = {r[3] - r[0], r[4] - r[1], r[5] - r[2]};
    double const length =
        std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Coincident points give no direction to divide by. The negated test also catches a NaN
    // length; the translation above stays applied.
    if (!(length > 1e-30))
        return;
    double const pi = 3.141592653589793;
    double const theta = r[6] * pi / 180.0;
    double const k[3] = {axis[0] / length, axis[1] / length, axis[2] / length};
    // Rotation works on the offset from a, which is added back at the end.
    double const v[3] = {node.x - a[0], node.y - a[1], node.z - a[2]};
    double const c = std::cos(theta);
    double const s = std::sin(theta);
    double const k_cross_v[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2],
                                 k[0] * v[1] - k[1] * v[0]};
    double const k_dot_v = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    // For a at the origin, k = (0,0,1), v = (1,0,0) and 90 degrees, the cross product (0,1,0) is
    // the one term left, giving (0,1,0). The terms read v, so overwriting node.x does not disturb
    // y and z.
    node.x = a[0] + v[0] * c + k_cross_v[0] * s + k[0] * k_dot_v * (1 - c);
    node.y = a[1] + v[1] * c + k_cross_v[1] * s + k[1] * k_dot_v * (1 - c);
    node.z = a[2] + v[2] * c + k_cross_v[2] * s + k[2] * k_dot_v * (1 - c);
}

// The choice is made per list, so an instance may bring its own nodes and still use the part's
// elements. The result refers into the model and is not a copy.
template <typename T>
T const& ownOrPart(T const& own, InpPart const* part, T InpPart::*member)
{
    return own.empty() && part ? part->*member : own;
}
}  // namespace

MaterialIndex buildMaterialIndexMap(InpModel const& model)
{
    MaterialIndex index;
    std::int32_t k = 0;
    for (auto const& [name, material] : model.materials)
    {
        (void)material;
        // Keys that arrive in ascending order go in at the end without a search; the hint affects
        // speed, not the result.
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
        auto const ids = materialIdsByLabel(model.sections, model.elsets, material_index);
        combined.material_ids.reserve(combined.elements.size());
        for (auto const& element : combined.elements)
            combined.material_ids.push_back(materialIdOf(ids, element.id));
        // Keeps the vector as long as elements; the entries are empty because no node label is
        // resolved on this path.
        combined.missing_node_labels.resize(combined.elements.size());
        return combined;
    }

    std::uint64_t element_offset = 0;
    for (auto const& [instance_name, instance] : model.instances)
    {
        ZEB_INFO("Processing instance: {:s} (part: {:s})", instance_name, instance.part);
        auto const part_it = model.parts.find(instance.part);
        // An instance of an unknown part is left with its own lists, which may be empty.
        InpPart const* part = part_it == model.parts.end() ? nullptr : &part_it->second;
        auto const& nodes = ownOrPart(instance.nodes, part, &InpPart::nodes);
        auto const& elements = ownOrPart(instance.elements, part, &InpPart::elements);
        auto const& elsets = ownOrPart(instance.elsets, part, &InpPart::elsets);
        auto const& sections = ownOrPart(instance.sections, part, &InpPart::sections);

        // Built anew for each instance, since different instances may use the same labels.
        std::unordered_map<std::uint64_t, std::uint64_t> position_by_label;
        position_by_label.reserve(nodes.size());
        for (auto const& source : nodes)
        {
            std::uint64_t const position = combined.nodes.size();
            position_by_label[source.id] = position;
            InpNode node = source;
            place(instance, node);
            // Numbers are 1-based positions: after a first instance of 8 nodes, the next node has
            // position 8 and number 9.
            node.id = position + 1;
            combined.nodes.push_back(node);
        }

        auto const material_ids = materialIdsByLabel(sections, elsets, material_index);
        for (auto const& source : elements)
        {
            InpElement element;
            element.id = combined.elements.size() + 1;
            element.type = source.type;
            element.nodes.reserve(source.nodes.size());
            std::optional<std::uint64_t> missing;
            for (auto const label : source.nodes)
            {
                auto const found = position_by_label.find(label);
                if (found == position_by_label.end())
                {
                    missing = label;
                    break;
                }
                element.nodes.push_back(found->second + 1);
            }
            // An element with an unresolved node is still appended, without nodes, so that the
            // three parallel vectors stay aligned. The missing label recorded is the first one
            // met.
            if (missing)
                element.nodes.clear();
            combined.elements.push_back(std::move(element));
            // The material table is keyed by deck labels, hence source.id and not the new number.
            combined.material_ids.push_back(materialIdOf(material_ids, source.id));
            combined.missing_node_labels.push_back(missing);
        }

        for (auto const& [set_name, numbers] : elsets)
        {
            auto& combined_set = combined.element_sets[instance_name + "." + set_name];
            combined_set.reserve(combined_set.size() + numbers.size());
            for (auto const number : numbers)
                combined_set.push_back(number + element_offset);
        }
        element_offset += elements.size();
    }
    return combined;
}
