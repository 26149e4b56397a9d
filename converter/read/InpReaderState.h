#pragma once

// Internals of the deck reader shared by its handler sources: the line
// cursor, the parsed keyword line, the label index of the generators and the
// reader state every handler works on. Not for use outside the reader.

#include "converter/model/InpModel.h"
#include "converter/read/ReaderLimits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace InpReaderDetail
{
/// Which handler receives data lines.
enum class InpDataMode
{
    None,
    Node,
    Element,
    Nset,
    Elset,
    Elastic,
    Density,
    Conductivity,
    SpecificHeat,
    Expansion,
    Permeability,
    Boundary,
    Cload,
    Dload,
    Dflux,
    Film,
    Sfilm,
    Dsload,
    Dsflux,
    Cflux,
    Amplitude,
    ProcedureLine,
    InitialConditions,
    Surface,
    Temperature,
    Heading,
    Elgen,
    Ncopy,
    Ngen,
    Nfill,
    InstancePlacement,
};

/// One line of the deck: trimmed text, 1-based number in its file, the
/// offset just past it where the next line starts, and the name of its file
/// as messages show it.
struct Line
{
    std::string_view text;
    std::size_t number = 0;
    std::size_t next_offset = 0;
    std::string const* file = nullptr;
};

enum class LineKind
{
    Empty,
    Comment,
    Keyword,
    Data
};

LineKind classify(std::string_view trimmed);

/// Walks the lines of a deck, either held in memory or read from a stream
/// block by block. Look-ahead is explicit: peek() shows the next line, take()
/// consumes it; a line that is only peeked at is handed back to whoever reads
/// next. The text of a line stays valid until the next peek().
///
/// A line ends at a line feed, a carriage return, or the two together
/// ("\r\n" is one line end), so decks from any system read alike. A UTF-8
/// byte-order mark before the first line is skipped.
class LineCursor
{
public:
    /// A line may be this long; peek() throws LineTooLong for a longer one
    /// rather than hold ever more of it in memory.
    static constexpr std::size_t max_line_length = std::size_t{64} << 20;
    struct LineTooLong
    {
        std::size_t number; ///< of the line in its file
    };

    explicit LineCursor(std::string_view text) : text_(text) {}
    explicit LineCursor(std::istream& in) : in_(&in) {}
    // The text refers into the cursor's own buffer.
    LineCursor(LineCursor const&) = delete;
    LineCursor& operator=(LineCursor const&) = delete;

    std::optional<Line> peek();
    void take(Line const& line)
    {
        offset_ = line.next_offset;
        line_number_ = line.number;
    }
    /// Bytes of the text taken in so far.
    std::uint64_t bytesRead() const { return in_ ? bytes_read_ : text_.size(); }

private:
    static constexpr std::size_t npos = std::string_view::npos;
    /// A search result that no longer holds: text_ changed.
    static constexpr std::size_t stale = npos - 1;

    /// Skips a byte-order mark at the start of the text.
    void start();
    /// Where the line at offset_ ends in text_: its first line feed or
    /// carriage return, npos when text_ holds neither after offset_.
    std::size_t findLineEnd();
    /// The next `c` at or after offset_, remembered in `found` so that text
    /// without that byte is scanned once, not once per line.
    std::size_t next(char c, std::size_t& found) const;
    Line makeLine(std::size_t end, std::size_t next_offset) const;
    bool more() const { return in_ != nullptr && !at_end_; }
    /// Moves the unread rest of the block to the front of the buffer and
    /// appends what the stream has next; false when nothing more came.
    bool refill();

    std::istream* in_ = nullptr;
    bool at_end_ = false;
    bool started_ = false;
    std::string buffer_; ///< holds text_ when reading from a stream
    std::string_view text_;
    std::size_t offset_ = 0;
    std::size_t line_number_ = 0;
    std::size_t next_line_feed_ = stale;
    std::size_t next_carriage_return_ = stale;
    std::uint64_t bytes_read_ = 0;
};

/// The lines of a deck and of the files it includes, in reading order: an
/// included file's lines stand where its *INCLUDE line stands. Look-ahead
/// works as in LineCursor and crosses the end of an included file.
class DeckLines
{
public:
    /// Includes may nest this deep; deeper is an error.
    static constexpr std::size_t max_include_depth = 16;

    template <typename Input>
    DeckLines(std::string const& name, Input& input)
    {
        open(name, std::make_unique<LineCursor>(input), nullptr);
    }
    DeckLines(DeckLines const&) = delete;
    DeckLines& operator=(DeckLines const&) = delete;

    std::optional<Line> peek();
    void take(Line const& line) { stack_.back().cursor->take(line); }
    /// Bytes of the deck and its included files taken in so far.
    std::uint64_t bytesRead() const;

    /// Reads the file `path` next, before the rest of the current file.
    /// `at` is the *INCLUDE line, for messages; a relative path is taken
    /// from the folder of that line's file. Throws std::runtime_error when
    /// the file cannot be opened, includes itself, or nests too deep.
    void include(std::string const& path, Line const& at);

private:
    struct Source
    {
        std::string const* name = nullptr;
        std::string identity; ///< the file's canonical path, to find cycles
        std::unique_ptr<std::istream> stream;
        std::unique_ptr<LineCursor> cursor;
    };
    void open(std::string const& name, std::unique_ptr<LineCursor> cursor,
              std::unique_ptr<std::istream> stream);

    std::vector<Source> stack_;
    std::uint64_t bytes_of_closed_files_ = 0;
    /// Every file name met, kept for the lines that point at them.
    std::deque<std::string> names_;
};

/// A keyword line parsed once: upper-case name without the asterisk and the
/// parameters (upper-case keys, values as written).
struct InpKeyword
{
    std::string name;
    std::map<std::string, std::string> parameters;

    bool has(std::string const& key) const { return parameters.contains(key); }
    /// The parameter's value, empty when absent.
    std::string value(std::string const& key) const;
};

InpKeyword parseKeyword(std::string_view text);

/// Label -> positions in one node or element list, caught up with the list
/// each time it is used, so the lists can grow freely in between.
class LabelIndex
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    template <typename List>
    void sync(List const& list)
    {
        if (list.size() < next_.size())
        {
            entries_.clear();
            next_.clear();
        }
        for (std::size_t i = next_.size(); i < list.size(); ++i)
        {
            add(list[i].id, i);
        }
    }

    /// First position of the label in list order, npos when absent.
    std::size_t first(std::uint64_t label) const;
    /// Last position of the label, npos when absent.
    std::size_t last(std::uint64_t label) const;
    /// Last position of the label not after `bound`, npos when none.
    std::size_t lastNotAfter(std::uint64_t label, std::size_t bound) const;

private:
    void add(std::uint64_t label, std::size_t position);

    struct Entry
    {
        std::size_t first;
        std::size_t last;
    };
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::vector<std::size_t> next_; ///< next position with the same label
};

/// Finds labels given twice in one node or element list. Lists are mostly
/// written in ascending order, and while one is, a new label is checked by
/// one comparison. The ascending start of the list is then searched by
/// bisection and the labels after it are kept in a hash set.
class LabelRepeats
{
public:
    /// Looks at the records added to `list` since the last call and calls
    /// `repeated(label)` for each whose label an earlier record has.
    template <typename List, typename Repeated>
    void check(List const& list, Repeated repeated)
    {
        if (list.size() < seen_)
        {
            *this = LabelRepeats{}; // the list was emptied
        }
        for (; seen_ < list.size(); ++seen_)
        {
            std::uint64_t const label = list[seen_].id;
            if (ascending_ == seen_ && (seen_ == 0 || label > list[seen_ - 1].id))
            {
                ++ascending_;
                continue;
            }
            if (isRepeat(list, label))
            {
                repeated(label);
            }
        }
    }

private:
    template <typename List>
    bool isRepeat(List const& list, std::uint64_t label)
    {
        // The first record of the ascending start whose label is not below
        // `label`.
        std::size_t low = 0;
        std::size_t high = ascending_;
        while (low < high)
        {
            std::size_t const middle = low + (high - low) / 2;
            if (list[middle].id < label)
                low = middle + 1;
            else
                high = middle;
        }
        bool const repeat = low != ascending_ && list[low].id == label;
        return !others_.insert(label).second || repeat;
    }

    std::size_t seen_ = 0;
    std::size_t ascending_ = 0; ///< the list's first records in ascending order
    std::unordered_set<std::uint64_t> others_;
};

/// The five containers keyword handlers write mesh data into.
struct MeshScope
{
    std::vector<InpNode>* nodes = nullptr;
    InpElementList* elements = nullptr;
    InpSetMap* nsets = nullptr;
    InpSetMap* elsets = nullptr;
    std::vector<InpSection>* sections = nullptr;
};

enum class Generated : std::uint64_t
{
    SetEntries = 1,
    Temperatures = 2, ///< a node label with its temperature, for every node of a set
    Nodes = 8,
    Elements = 32, ///< and above: an element of that weight (generatedElementWeight)
};

/// Weight of one generated element, in the unit of a set entry (8 bytes):
/// twice what it stores (record, node labels, its own copy of the type
/// name), as an ordinary element of 8 nodes weighs Generated::Elements; never
/// less than that. A long type name is copied into every element.
inline Generated generatedElementWeight(std::size_t node_count, std::size_t type_length)
{
    std::uint64_t const bytes = sizeof(InpElement) + 8 * std::uint64_t{node_count} +
                                (type_length < 16 ? 0 : std::uint64_t{type_length} + 1);
    std::uint64_t const weight = (2 * bytes + 7) / 8;
    auto const least = static_cast<std::uint64_t>(Generated::Elements);
    return static_cast<Generated>(weight < least ? least : weight);
}

struct ReaderState
{
    /// Reads the lines of `input`: deck text in memory or a stream.
    template <typename Input>
    ReaderState(std::string const& source, Input& input, ReaderLimits const& limits)
        : cursor(source, input), limits(limits)
    {
        scopeToModel();
    }

    DeckLines cursor;
    ReaderLimits limits;
    Line current; ///< the line being handled, for messages
    InpModel model;

    InpDataMode mode = InpDataMode::None;
    bool in_assembly = false;
    bool in_instance = false;
    bool in_step = false;
    MeshScope scope;

    // *NODE, *ELEMENT
    std::string node_nset;
    std::string element_type;
    std::string element_elset;
    std::optional<InpElement> pending_element;
    InpElement element_line; ///< the element of the line being read
    /// Elements of the current *ELEMENT block that carried node labels
    /// beyond what their type uses: told once, when the block ends.
    struct SurplusLabels
    {
        std::string first_location; ///< "file:line" of the first such element
        std::uint64_t first_element = 0;
        std::string type;
        std::size_t labels = 0; ///< the first element's labels
        std::size_t used = 0;   ///< the labels its type uses
        std::size_t elements = 0;
    };
    std::optional<SurplusLabels> surplus_labels;
    // *NSET, *ELSET (the INSTANCE name is shared by both)
    std::string nset_name;
    bool nset_generate = false;
    bool nset_lists_elsets = false; ///< *NSET, ELSET without a value
    std::string elset_name;
    bool elset_generate = false;
    std::string set_instance;
    std::string current_instance;
    // materials
    std::string current_material;
    // history data
    std::string boundary_amplitude;
    /// Why the conditions of the current *BOUNDARY are left out ("TYPE=
    /// VELOCITY", "USER"); empty when they are read.
    std::string boundary_left_out;
    std::string dflux_amplitude;
    /// AMPLITUDE= of the last *CLOAD, *DLOAD, *DSLOAD, *CFLUX or *DSFLUX.
    std::string load_amplitude;
    /// Keywords whose OP=NEW has already removed the conditions of the
    /// earlier steps, in the current step.
    std::vector<std::string> op_new_applied;
    std::string current_amplitude;
    std::string initial_condition_type;
    std::string surface_name;
    // *ELGEN
    std::string elgen_elset;
    // *NCOPY
    std::string ncopy_old_set;
    std::string ncopy_new_set;
    std::uint64_t ncopy_change_number = 0;
    std::uint64_t ncopy_multiple = 1;
    int ncopy_line_counter = 0;
    double ncopy_shift[3] = {0.0, 0.0, 0.0};
    double ncopy_point_a[3] = {0.0, 0.0, 0.0};
    double ncopy_point_b[3] = {0.0, 0.0, 0.0};
    double ncopy_angle = 0.0;
    // *NGEN, *NFILL
    std::string ngen_nset;
    std::string ngen_line_type;
    std::string nfill_nset;

    /// *TEMPERATURE values in the order given; they become
    /// model.node_temperatures when the deck is read.
    std::vector<std::pair<std::uint64_t, double>> temperatures;
    /// The data lines of *TEMPERATURE keywords that follow one another, not
    /// yet in `temperatures`: a line naming a set again gives all its nodes
    /// a new value, so the earlier line is dropped instead of stored. They
    /// go into `temperatures` at the next other keyword
    /// (flushTemperatures), before anything can change the sets.
    struct TemperatureLine
    {
        std::vector<std::uint64_t> const* set = nullptr; ///< null for a single node
        std::uint64_t label = 0;
        double value = 0.0;
        bool dropped = false;
    };
    std::vector<TemperatureLine> temperature_lines;
    std::map<void const*, std::size_t> temperature_line_of_set;

    std::uint64_t generated_total = 0;
    // These maps, and temperature_line_of_set above, are keyed by a list's
    // or a set's address and ordered, not hashed: hashed addresses fall into
    // other buckets in every process, and so would the work done, which the
    // fuzzers take for new coverage.
    std::map<void const*, LabelIndex> label_indexes;
    /// Per node or element list, the labels met so far; those of the
    /// current scope at hand.
    std::map<void const*, LabelRepeats> label_repeats;
    LabelRepeats* node_repeats = nullptr;
    LabelRepeats* element_repeats = nullptr;

    /// Keywords not read: positions in model.skipped_keywords and in the
    /// output requests by name, and the *TRANSFORM node sets with their
    /// locations.
    std::unordered_map<std::string, std::size_t> skipped_keyword_positions;
    std::vector<InpSkippedKeyword> output_requests;
    std::unordered_map<std::string, std::size_t> output_request_positions;
    std::vector<std::pair<std::string, std::string>> transforms;
    /// Parameters not honoured: positions in model.skipped_parameters by
    /// "KEYWORD|PARAMETER".
    std::unordered_map<std::string, std::size_t> skipped_parameter_positions;

    /// Reused field buffer of the data-line handlers.
    std::vector<std::string_view> fields;

    std::vector<std::string_view> const& compact(std::string_view line);
    std::vector<std::string_view> const& positional(std::string_view line);

    void scopeToModel();
    void scopeTo(InpPart& part);
    void scopeTo(InpInstance& instance);

    /// Forgets what is known of the labels of a list that is emptied.
    void forgetLabels(void const* list);
    /// Warns about the labels that the records added to the node and
    /// element lists of the scope repeat.
    void checkRepeatedLabels();

    LabelIndex const& nodeIndex();
    LabelIndex const& elementIndex();
    /// The label index of any element list of the model.
    LabelIndex const& indexOf(InpElementList const& elements);

    /// "file:line" of the current line.
    std::string location() const;
    /// ", step N" for a line inside step N, empty outside steps.
    std::string stepText() const;
    /// Warns about a load line outside any step and keeps it as a condition
    /// left out: loads act within steps. `condition` as "*CLOAD on 'Tip', DOF 2".
    void leaveOutLoadOutsideStep(std::string const& condition);
    /// Logs an error naming the deck, line number and text of the current
    /// line, saying why it is not used.
    void refuseLine(std::string_view reason) const;
    /// Logs a warning "file:line: message" about the current line. The
    /// console shows the first few warnings of each kind and counts the
    /// rest (BaseLib::logCappedAs).
    void warnAboutLine(std::string_view kind, std::string_view message) const;
    /// Checks a generation line's entry count against both limits and books
    /// it; refuses the line (false) when it is too large.
    bool admitGenerated(std::uint64_t count, Generated kind = Generated::SetEntries);
    /// Stores the pending *TEMPERATURE lines in `temperatures`.
    void flushTemperatures();
};

using KeywordHandler = void (*)(ReaderState&, InpKeyword const&);
using DataHandler = void (*)(ReaderState&, std::string_view);

// Keywords not read (InpReaderSkipped.cpp)
void noteSkippedKeyword(ReaderState&, InpKeyword const&);
void reportSkippedKeywords(ReaderState const&);
/// Names each condition that takes another value in a later step (or
/// twice in one step) and says that the project applies every step from
/// the start (InpReaderChanges.cpp).
void reportConditionChanges(ReaderState&);

// Parameters not honoured (InpReaderSkipped.cpp)
/// Counts each parameter of a keyword the reader reads that its handler
/// does not honour (see honouredParameters there).
void noteSkippedParameters(ReaderState&, InpKeyword const&);
/// Counts a parameter the handler found it cannot honour, as "TYPE=STRESS".
void noteSkippedParameter(ReaderState&, std::string const& keyword, std::string const& parameter);
void reportSkippedParameters(ReaderState const&);

// *INCLUDE, and INPUT= of the keywords with data lines (InpReader.cpp)
void keywordInclude(ReaderState&, InpKeyword const&);
/// *NODE, *ELEMENT, *NSET, *ELSET and *AMPLITUDE read their data lines from
/// the INPUT= file when they name one.
bool readsInputFile(std::string_view keyword);
void includeInput(ReaderState&, InpKeyword const&);

// Model definition (InpReaderMesh.cpp)
void keywordPart(ReaderState&, InpKeyword const&);
void keywordEndPart(ReaderState&, InpKeyword const&);
void keywordAssembly(ReaderState&, InpKeyword const&);
void keywordEndAssembly(ReaderState&, InpKeyword const&);
void keywordInstance(ReaderState&, InpKeyword const&);
void keywordEndInstance(ReaderState&, InpKeyword const&);
void keywordHeading(ReaderState&, InpKeyword const&);
void keywordNode(ReaderState&, InpKeyword const&);
void keywordElement(ReaderState&, InpKeyword const&);
void keywordNset(ReaderState&, InpKeyword const&);
void keywordElset(ReaderState&, InpKeyword const&);
void dataInstancePlacement(ReaderState&, std::string_view);
void dataNode(ReaderState&, std::string_view);
void dataElement(ReaderState&, std::string_view);
/// Drops, with a warning, an element whose last line ends in a comma at the
/// end of the deck.
void finishPendingElement(ReaderState&);
void reportSurplusLabels(ReaderState&);
void dataNset(ReaderState&, std::string_view);
void dataElset(ReaderState&, std::string_view);

/// Ends the read (std::runtime_error) when the instances stand for more
/// nodes and elements than `limits` allow for a deck of `deck_bytes`.
void checkInstancedMesh(InpModel const& model, std::uint64_t deck_bytes, ReaderLimits const& limits,
                        std::string const& deck_name);

// Materials and sections (InpReaderMaterials.cpp)
void keywordMaterial(ReaderState&, InpKeyword const&);
void keywordElastic(ReaderState&, InpKeyword const&);
void keywordDensity(ReaderState&, InpKeyword const&);
void keywordConductivity(ReaderState&, InpKeyword const&);
void keywordSpecificHeat(ReaderState&, InpKeyword const&);
void keywordExpansion(ReaderState&, InpKeyword const&);
void keywordPermeability(ReaderState&, InpKeyword const&);
void keywordSolidSection(ReaderState&, InpKeyword const&);
void dataElastic(ReaderState&, std::string_view);
void dataDensity(ReaderState&, std::string_view);
void dataConductivity(ReaderState&, std::string_view);
void dataSpecificHeat(ReaderState&, std::string_view);
void dataExpansion(ReaderState&, std::string_view);
void dataPermeability(ReaderState&, std::string_view);

// Steps, boundary conditions and loads (InpReaderSteps.cpp)
void keywordStep(ReaderState&, InpKeyword const&);
void keywordEndStep(ReaderState&, InpKeyword const&);
void keywordProcedure(ReaderState&, InpKeyword const&);
void keywordBoundary(ReaderState&, InpKeyword const&);
void keywordCload(ReaderState&, InpKeyword const&);
void keywordDload(ReaderState&, InpKeyword const&);
void keywordDflux(ReaderState&, InpKeyword const&);
void keywordFilm(ReaderState&, InpKeyword const&);
void keywordSfilm(ReaderState&, InpKeyword const&);
void keywordAmplitude(ReaderState&, InpKeyword const&);
void keywordDsload(ReaderState&, InpKeyword const&);
void keywordDsflux(ReaderState&, InpKeyword const&);
void keywordCflux(ReaderState&, InpKeyword const&);
void dataDsload(ReaderState&, std::string_view);
void dataDsflux(ReaderState&, std::string_view);
void dataCflux(ReaderState&, std::string_view);
void dataProcedureLine(ReaderState&, std::string_view);
void dataBoundary(ReaderState&, std::string_view);
void dataCload(ReaderState&, std::string_view);
void dataDload(ReaderState&, std::string_view);
void dataDflux(ReaderState&, std::string_view);
void dataFilm(ReaderState&, std::string_view);
void dataSfilm(ReaderState&, std::string_view);
void dataAmplitude(ReaderState&, std::string_view);

// Mesh generation (InpReaderGenerate.cpp)
void keywordElgen(ReaderState&, InpKeyword const&);
void keywordNcopy(ReaderState&, InpKeyword const&);
void keywordNgen(ReaderState&, InpKeyword const&);
void keywordNfill(ReaderState&, InpKeyword const&);
void dataElgen(ReaderState&, std::string_view);
void dataNcopy(ReaderState&, std::string_view);
void dataNgen(ReaderState&, std::string_view);
void dataNfill(ReaderState&, std::string_view);

// Initial conditions, temperatures, surfaces, ties (InpReaderSurfaces.cpp)
void keywordInitialConditions(ReaderState&, InpKeyword const&);
void keywordTemperature(ReaderState&, InpKeyword const&);
void keywordSurface(ReaderState&, InpKeyword const&);
void keywordTie(ReaderState&, InpKeyword const&);
void dataInitialConditions(ReaderState&, std::string_view);
void dataTemperature(ReaderState&, std::string_view);
void dataSurface(ReaderState&, std::string_view);
} // namespace InpReaderDetail
