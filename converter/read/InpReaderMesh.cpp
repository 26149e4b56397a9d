// Model-definition keywords: parts, assembly, instances, nodes, elements and
// node/element sets.
#include "BaseLib/Logging.h"
#include "converter/model/AbaqusElementTypes.h"
#include "converter/model/InpFields.h"
#include "converter/model/NameLookup.h"
#include "converter/read/InpReaderState.h"

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>

namespace InpReaderDetail
{
using InpFields::isNumericLabel;
using InpFields::toFiniteReal;
using InpFields::toLabel;

// *Part, name=Beam
void keywordPart(ReaderState& state, InpKeyword const& keyword)
{
    std::string const name = keyword.has("NAME") ? keyword.value("NAME") : "unnamed_part";
    InpPart& part = state.model.parts[name];
    part = InpPart{};
    part.name = name;
    state.forgetLabels(&part.nodes);
    state.forgetLabels(&part.elements);
    state.scopeTo(part);
}

// *End Part
void keywordEndPart(ReaderState& state, InpKeyword const&)
{
    state.scopeToModel();
}

// *Assembly, name=Assembly
void keywordAssembly(ReaderState& state, InpKeyword const&)
{
    state.in_assembly = true;
    state.scopeToModel();
}

// *End Assembly
void keywordEndAssembly(ReaderState& state, InpKeyword const&)
{
    state.in_assembly = false;
    state.scopeToModel();
}

// *Instance, name=Beam-1, part=Beam
void keywordInstance(ReaderState& state, InpKeyword const& keyword)
{
    state.in_instance = true;
    std::string const name = keyword.has("NAME") ? keyword.value("NAME") : "unnamed_instance";
    InpInstance& instance = state.model.instances[name];
    instance = InpInstance{};
    instance.name = name;
    instance.part = keyword.value("PART");
    state.forgetLabels(&instance.nodes);
    state.forgetLabels(&instance.elements);
    state.scopeTo(instance);
    state.current_instance = name;
    state.mode = InpDataMode::InstancePlacement;
}

// *End Instance
// Outside an assembly the instance stays the current scope.
void keywordEndInstance(ReaderState& state, InpKeyword const&)
{
    state.in_instance = false;
    if (state.in_assembly)
    {
        state.scopeToModel();
    }
}

// *Heading
void keywordHeading(ReaderState& state, InpKeyword const&)
{
    state.mode = InpDataMode::Heading;
}

// Placement lines under *Instance:
//   10., 0., 0.                      (translation)
//   0., 0., 0., 0., 0., 1., 90.      (axis point a, point b, angle in degrees)
void dataInstancePlacement(ReaderState& state, std::string_view line)
{
    if (state.current_instance.empty())
    {
        return;
    }
    auto const it = state.model.instances.find(state.current_instance);
    if (it == state.model.instances.end())
    {
        return;
    }
    InpInstance& instance = it->second;
    auto const& fields = state.compact(line);
    if (!instance.has_translation)
    {
        if (fields.size() >= 3)
        {
            for (std::size_t i = 0; i < 3; ++i)
            {
                instance.translation[i] = toFiniteReal(fields[i]);
            }
            instance.has_translation = true;
        }
    }
    else if (!instance.has_rotation)
    {
        if (fields.size() >= 7)
        {
            for (std::size_t i = 0; i < 7; ++i)
            {
                instance.rotation[i] = toFiniteReal(fields[i]);
            }
            instance.has_rotation = true;
        }
    }
}

// *Node, nset=All
void keywordNode(ReaderState& state, InpKeyword const& keyword)
{
    state.node_nset = keyword.value("NSET");
    state.mode = InpDataMode::Node;
}

// 7, 1.0, , 2.0
void dataNode(ReaderState& state, std::string_view line)
{
    auto const& fields = state.positional(line);
    if (fields.empty())
    {
        return;
    }
    InpNode node;
    node.id = toLabel(fields[0]);
    double* const coordinates[3] = {&node.x, &node.y, &node.z};
    for (std::size_t i = 0; i < 3; ++i)
    {
        if (i + 1 < fields.size() && !fields[i + 1].empty())
        {
            *coordinates[i] = toFiniteReal(fields[i + 1]);
        }
    }
    state.scope.nodes->push_back(node);
    if (!state.node_nset.empty())
    {
        (*state.scope.nsets)[state.node_nset].push_back(node.id);
    }
}

// *Element, type=C3D8R, elset=Solid
void keywordElement(ReaderState& state, InpKeyword const& keyword)
{
    state.element_type = InpFields::toUpper(keyword.value("TYPE"));
    state.element_elset = keyword.value("ELSET");
    state.mode = InpDataMode::Element;
}

namespace
{
/// The number of node labels an element of a catalogue type uses once it
/// has `labels` of them, or 0 while it still waits for more. An element is
/// complete as soon as it has its type's count: what stands after that on
/// the same line is ignored, and a trailing comma does not continue it. A
/// linear type whose first line alone carries its quadratic partner's count
/// is that partner (a C3D8 with 20 labels on one line is a 20-node
/// hexahedron).
std::size_t labelsUsed(AbaqusElementType const& type, std::size_t labels, bool first_line)
{
    auto const own = static_cast<std::size_t>(type.node_count);
    auto const most = static_cast<std::size_t>(maximumNodeCount(type));
    if (labels < own)
        return 0;
    return first_line && labels >= most ? most : own;
}

/// Keeps the first `used` labels of `element`; the rest are counted for the
/// block's warning.
void dropSurplusLabels(ReaderState& state, InpElement& element, std::size_t used)
{
    if (element.nodes.size() <= used)
        return;
    auto& surplus = state.surplus_labels;
    if (!surplus)
    {
        surplus = ReaderState::SurplusLabels{state.location(),     element.id, element.type,
                                             element.nodes.size(), used,       0};
    }
    ++surplus->elements;
    element.nodes.resize(used);
}

void finishElement(ReaderState& state, InpElement const& element)
{
    if (!state.element_elset.empty())
    {
        (*state.scope.elsets)[state.element_elset].push_back(element.id);
    }
    state.scope.elements->push_back(element);
}

/// Files `element` once it is complete after this line, keeps it pending
/// while it waits for more labels on the next one. Elements of a type
/// outside the catalogue go on whenever the line ends in a comma.
void takeElementLine(ReaderState& state, InpElement& element, bool first_line, bool continues)
{
    bool const is_pending = state.pending_element && &element == &*state.pending_element;
    auto const* type = findAbaqusElementType(element.type);
    if (type != nullptr)
    {
        auto const used = labelsUsed(*type, element.nodes.size(), first_line);
        if (used > 0)
        {
            dropSurplusLabels(state, element, used);
            finishElement(state, element);
            state.pending_element.reset();
            return;
        }
    }
    if (continues)
    {
        if (!is_pending)
            state.pending_element = element;
        return;
    }
    finishElement(state, element);
    state.pending_element.reset();
}
} // namespace

// 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
//    16, 17, 18, 19, 20                    (C3D20: complete at its 20th label)
// 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,        (C3D8: complete, 9 and 10 ignored)
void dataElement(ReaderState& state, std::string_view line)
{
    auto const& fields = state.compact(line);
    auto& pending = state.pending_element;
    bool const continues = line.back() == ',';
    if (!pending || pending->nodes.empty())
    {
        if (fields.size() < 2)
        {
            return;
        }
        // One element record serves every line: it keeps its room for the
        // labels and the type name.
        InpElement& element = state.element_line;
        element.id = toLabel(fields[0]);
        element.type = state.element_type;
        element.nodes.resize(fields.size() - 1);
        for (std::size_t i = 1; i < fields.size(); ++i)
        {
            element.nodes[i - 1] = toLabel(fields[i]);
        }
        takeElementLine(state, element, true, continues);
        return;
    }
    for (auto const field : fields)
    {
        pending->nodes.push_back(toLabel(field));
    }
    takeElementLine(state, *pending, false, continues);
}

// One warning per *ELEMENT block for the elements that carried labels beyond
// what their type uses; it names the first of them.
void reportSurplusLabels(ReaderState& state)
{
    auto& surplus = state.surplus_labels;
    if (!surplus)
        return;
    if (surplus->elements == 1)
    {
        ZEB_WARN("{:s}: element {:d} of type {:s} has {:d} node labels; the type uses {:d}, the "
                 "rest are ignored",
                 surplus->first_location, surplus->first_element, surplus->type, surplus->labels,
                 surplus->used);
    }
    else
    {
        ZEB_WARN("{:s}: element {:d} of type {:s} has {:d} node labels; the type uses {:d}, the "
                 "rest are ignored, here and in {:d} more elements of this *ELEMENT block",
                 surplus->first_location, surplus->first_element, surplus->type, surplus->labels,
                 surplus->used, surplus->elements - 1);
    }
    surplus.reset();
}

// An element still waiting for its next line when the deck ends has no end
// and is not kept; the warning names it.
void finishPendingElement(ReaderState& state)
{
    auto& pending = state.pending_element;
    if (pending && !pending->nodes.empty())
    {
        ZEB_WARN("The deck ends inside element {:d} of type {:s}: its last line ends in a comma; "
                 "the element is dropped",
                 pending->id, pending->type);
    }
    pending.reset();
}

namespace
{
bool isAssemblyForm(ReaderState const& state)
{
    return !state.set_instance.empty() && state.in_assembly && !state.in_instance;
}

void startSet(ReaderState& state, InpKeyword const& keyword, std::string const& name_key,
              std::string& name, bool& generate,
              std::map<std::string, InpAssemblySet>& assembly_sets)
{
    name = keyword.value(name_key);
    generate = keyword.has("GENERATE") || keyword.has("GEN");
    state.set_instance = keyword.value("INSTANCE");
    if (isAssemblyForm(state))
    {
        auto const [it, inserted] = assembly_sets.try_emplace(name);
        if (inserted)
        {
            it->second.instance = state.set_instance;
        }
    }
}

/// Appends start, start + increment, ... up to end. An increment of 0, or a
/// range whose last value plus the increment passes the largest label, would
/// never end and is refused.
void generateLabels(ReaderState& state, std::vector<std::string_view> const& fields,
                    std::vector<std::uint64_t>& target)
{
    if (fields.size() < 2)
    {
        return;
    }
    std::uint64_t const start = toLabel(fields[0]);
    std::uint64_t const end = toLabel(fields[1]);
    std::uint64_t const increment = fields.size() > 2 ? toLabel(fields[2]) : 1;
    if (increment == 0)
    {
        state.refuseLine("GENERATE with increment 0 never ends");
        return;
    }
    if (start > end)
    {
        return;
    }
    std::uint64_t const steps = (end - start) / increment;
    std::uint64_t const last = start + steps * increment;
    if (last > std::numeric_limits<std::uint64_t>::max() - increment)
    {
        state.refuseLine("GENERATE range reaches the largest label and never ends");
        return;
    }
    // steps + 1 cannot overflow: steps == max only with start 0, end max and
    // increment 1, which was refused above.
    if (!state.admitGenerated(steps + 1))
    {
        return;
    }
    target.reserve(target.size() + steps + 1);
    for (std::uint64_t label = start, i = 0; i <= steps; ++i, label += increment)
    {
        target.push_back(label);
    }
}

/// The labels of a set named in a set's data line: among the assembly sets
/// for the assembly form, else in the current scope; the name as written,
/// else in another case. Null when there is no such set (the field is then
/// read as a label).
std::vector<std::uint64_t> const*
findListedSet(ReaderState const& state, std::string const& name,
              std::map<std::string, InpAssemblySet> const& assembly_sets,
              InpSetMap const& scope_sets)
{
    if (isAssemblyForm(state))
    {
        auto const it = NameLookup::findNamed(assembly_sets, name, "set");
        return it == assembly_sets.end() ? nullptr : &it->second.ids;
    }
    auto const it = NameLookup::findNamed(scope_sets, name, "set");
    return it == scope_sets.end() ? nullptr : &it->second;
}

void readSetLine(ReaderState& state, std::string_view line, std::string const& name, bool generate,
                 std::map<std::string, InpAssemblySet>& assembly_sets, InpSetMap& scope_sets)
{
    auto const& fields = state.compact(line);
    std::vector<std::uint64_t>& target =
        isAssemblyForm(state) ? assembly_sets[name].ids : scope_sets[name];
    if (generate)
    {
        generateLabels(state, fields, target);
        return;
    }
    for (auto const field : fields)
    {
        if (!isNumericLabel(field))
        {
            // A set may list other sets by name (*Elset, elset=All / Solid,
            // Shell); their labels are appended in their order.
            auto const* listed =
                findListedSet(state, std::string(field), assembly_sets, scope_sets);
            if (listed)
            {
                if (state.admitGenerated(listed->size()))
                {
                    std::vector<std::uint64_t> const labels = *listed;
                    target.insert(target.end(), labels.begin(), labels.end());
                }
                continue;
            }
        }
        target.push_back(toLabel(field));
    }
}
} // namespace

namespace
{
/// Where the elements of an element set named by *Nset, elset= are: their
/// list, the element sets beside it, and the node set that receives their
/// nodes.
struct ElementSource
{
    InpElementList const* elements = nullptr;
    std::vector<std::uint64_t> const* labels = nullptr;
    std::vector<std::uint64_t>* target = nullptr;
};

ElementSource findElementSource(ReaderState& state, std::string const& elset)
{
    ElementSource source;
    InpModel& model = state.model;
    std::string const& nset = state.nset_name;
    if (!state.in_assembly || state.in_instance)
    {
        // A part, an instance or a flat deck: labels of the current scope.
        auto const it = NameLookup::findNamed(*state.scope.elsets, elset, "ELSET");
        if (it != state.scope.elsets->end())
            source = {state.scope.elements, &it->second, &(*state.scope.nsets)[nset]};
        return source;
    }
    // In the assembly, the element set and the new node set belong to one
    // instance and hold its own labels.
    std::string instance_name = state.set_instance;
    std::vector<std::uint64_t> const* labels = nullptr;
    if (auto const it = NameLookup::findNamed(model.assembly_elsets, elset, "ELSET");
        it != model.assembly_elsets.end() &&
        (instance_name.empty() || it->second.instance == instance_name))
    {
        instance_name = it->second.instance;
        labels = &it->second.ids;
    }
    if (instance_name.empty())
    {
        auto const it = NameLookup::findNamed(*state.scope.elsets, elset, "ELSET");
        if (it != state.scope.elsets->end())
            source = {state.scope.elements, &it->second, &(*state.scope.nsets)[nset]};
        return source;
    }
    auto const instance = NameLookup::findNamed(model.instances, instance_name, "instance");
    if (instance == model.instances.end())
        return source;
    auto const part = NameLookup::findNamed(model.parts, instance->second.part, "part");
    InpPart const* part_of = part == model.parts.end() ? nullptr : &part->second;
    auto const& elements = instance->second.elements.empty() && part_of ? part_of->elements
                                                                        : instance->second.elements;
    if (labels == nullptr)
    {
        auto const& sets =
            instance->second.elsets.empty() && part_of ? part_of->elsets : instance->second.elsets;
        auto const it = NameLookup::findNamed(sets, elset, "ELSET");
        if (it == sets.end())
            return source;
        labels = &it->second;
    }
    auto const [set, inserted] = model.assembly_nsets.try_emplace(nset);
    if (inserted)
        set->second.instance = instance->first;
    source = {&elements, labels, &set->second.ids};
    return source;
}

/// *Nset, nset=N, elset=E: the nodes of the elements of the named element
/// sets, each once, in ascending label order.
void addNodesOfElementSets(ReaderState& state, std::vector<std::string> const& elsets)
{
    std::vector<std::uint64_t> nodes;
    std::vector<std::uint64_t>* target = nullptr;
    for (auto const& elset : elsets)
    {
        ElementSource const source = findElementSource(state, elset);
        if (source.labels == nullptr)
        {
            state.warnAboutLine("*NSET of an unknown element set",
                                fmt::format("*NSET {:s}: element set '{:s}' is not defined; no "
                                            "nodes taken from it",
                                            state.nset_name, elset));
            continue;
        }
        target = source.target;
        LabelIndex const& index = state.indexOf(*source.elements);
        for (auto const label : *source.labels)
        {
            auto const position = index.first(label);
            if (position == LabelIndex::npos)
                continue;
            auto const element_nodes = (*source.elements)[position].nodes;
            nodes.insert(nodes.end(), element_nodes.begin(), element_nodes.end());
        }
    }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    if (target == nullptr || !state.admitGenerated(nodes.size()))
        return;
    target->insert(target->end(), nodes.begin(), nodes.end());
}
} // namespace

// *Nset, nset=Set-1, generate
// *Nset, nset=Fixed, instance=Part-1-1   (inside *Assembly: an assembly set)
// *Nset, nset=Base, elset=Bottom          (the nodes of Bottom's elements)
// *Nset, nset=Base, elset                 (data lines name element sets)
void keywordNset(ReaderState& state, InpKeyword const& keyword)
{
    startSet(state, keyword, "NSET", state.nset_name, state.nset_generate,
             state.model.assembly_nsets);
    state.mode = InpDataMode::Nset;
    state.nset_lists_elsets = false;
    if (!keyword.has("ELSET"))
        return;
    std::string const elset = keyword.value("ELSET");
    if (elset.empty())
    {
        state.nset_lists_elsets = true;
        return;
    }
    addNodesOfElementSets(state, {elset});
}

// 1, 10, 3   (with GENERATE: start, end, increment)
// 1, 2, 5, 9
// Bottom, Side   (after *Nset, elset: element sets)
void dataNset(ReaderState& state, std::string_view line)
{
    if (state.nset_lists_elsets)
    {
        std::vector<std::string> elsets;
        for (auto const field : state.compact(line))
            elsets.emplace_back(field);
        addNodesOfElementSets(state, elsets);
        return;
    }
    readSetLine(state, line, state.nset_name, state.nset_generate, state.model.assembly_nsets,
                *state.scope.nsets);
}

// *Elset, elset=Set-1, generate
void keywordElset(ReaderState& state, InpKeyword const& keyword)
{
    startSet(state, keyword, "ELSET", state.elset_name, state.elset_generate,
             state.model.assembly_elsets);
    state.mode = InpDataMode::Elset;
}

// 1, 10, 3   (with GENERATE: start, end, increment)
void dataElset(ReaderState& state, std::string_view line)
{
    readSetLine(state, line, state.elset_name, state.elset_generate, state.model.assembly_elsets,
                *state.scope.elsets);
}
namespace
{
/// a + b and a * b, held at the largest value instead of wrapping.
std::uint64_t saturatedSum(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t saturatedProduct(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max()
                                                  : product;
}
} // namespace

void checkInstancedMesh(InpModel const& model, std::uint64_t deck_bytes, ReaderLimits const& limits,
                        std::string const& deck_name)
{
    if (model.instances.empty())
    {
        return;
    }
    // Each element list is weighed once, however many instances stand for
    // it; an element weighs as a generated one of its node count and type.
    std::map<void const*, std::uint64_t> list_weights;
    auto const weightOf = [&list_weights](InpElementList const& elements)
    {
        auto const [it, first] = list_weights.try_emplace(&elements, 0);
        if (first)
        {
            for (auto const& element : elements)
            {
                auto const weight = static_cast<std::uint64_t>(
                    generatedElementWeight(element.nodes.size(), element.type.size()));
                it->second = saturatedSum(it->second, weight);
            }
        }
        return it->second;
    };
    auto const node_weight = static_cast<std::uint64_t>(Generated::Nodes);
    std::uint64_t nodes = 0;
    std::uint64_t elements = 0;
    std::uint64_t weight = 0;
    for (auto const& [name, instance] : model.instances)
    {
        // The lists the domain mesh takes: the instance's own, else its part's.
        auto const part = NameLookup::findNamed(model.parts, instance.part, "part");
        InpPart const* const part_of = part == model.parts.end() ? nullptr : &part->second;
        auto const& node_list = instance.nodes.empty() && part_of ? part_of->nodes : instance.nodes;
        auto const& element_list =
            instance.elements.empty() && part_of ? part_of->elements : instance.elements;
        nodes += node_list.size();
        elements += element_list.size();
        weight = saturatedSum(weight, saturatedProduct(node_list.size(), node_weight));
        weight = saturatedSum(weight, weightOf(element_list));
    }
    std::uint64_t const limit = saturatedSum(
        limits.instanced_base, saturatedProduct(deck_bytes, limits.instanced_per_deck_byte));
    if (weight <= limit)
    {
        return;
    }
    throw std::runtime_error(fmt::format(
        "{:s}: the {:d} instances stand for {:d} nodes and {:d} elements in all, more than a "
        "deck of {:d} bytes may place: {:d} weighted units against a limit of {:d} (a node "
        "weighs {:d}, an element {:d} or more)",
        deck_name, model.instances.size(), nodes, elements, deck_bytes, weight, limit, node_weight,
        static_cast<std::uint64_t>(Generated::Elements)));
}
} // namespace InpReaderDetail
