// The deck reader: line layer, keyword grammar, dispatch and parse summary.
// The keyword handlers live in InpReaderMesh.cpp, InpReaderMaterials.cpp,
// InpReaderSteps.cpp, InpReaderGenerate.cpp and InpReaderSurfaces.cpp.
#include "converter/read/InpReader.h"

#include "BaseLib/Logging.h"
#include "BaseLib/Progress.h"
#include "converter/model/InpFields.h"
#include "converter/read/DeckInput.h"
#include "converter/read/InpReaderState.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unordered_map>

namespace InpReaderDetail
{
using InpFields::trim;

// Expects text already trimmed, since the first two characters decide. "** note" is a comment,
// "*Node" a keyword and "1, 0., 0." data; a lone "*" is too short for either star form and counts
// as data.
LineKind classify(std::string_view trimmed)
{
    if (trimmed.empty())
    {
        return LineKind::Empty;
    }
    if (trimmed.size() >= 2 && trimmed[0] == '*')
    {
        return trimmed[1] == '*' ? LineKind::Comment : LineKind::Keyword;
    }
    return LineKind::Data;
}

// Runs once, from the first peek(). A cursor over a stream has no text yet and needs its first
// block before the byte order mark can be looked for; a text already in memory skips the refill.
void LineCursor::start()
{
    started_ = true;
    if (text_.empty())
    {
        refill();
    }
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    // Without this step the three bytes would stand in front of the first line's "*", and
    // classify() would take a keyword line for data.
    if (text_.substr(offset_, byte_order_mark.size()) == byte_order_mark)
    {
        offset_ += byte_order_mark.size();
    }
}

// Finds the next `c` at or after offset_ and remembers the hit in `found`, so a repeated call
// costs nothing until the cursor has passed it. A remembered npos means that the rest of the
// present text holds no `c`; it holds until refill() marks it stale. Without this memory a deck
// with plain "\n" line ends would be searched to the end of the block for "\r" again on every
// line.
std::size_t LineCursor::next(char c, std::size_t& found) const
{
    if (found == stale || (found != npos && found < offset_))
    {
        void const* const hit = offset_ < text_.size()
                                    ? std::memchr(text_.data() + offset_, c, text_.size() - offset_)
                                    : nullptr;
        found = hit ? static_cast<std::size_t>(static_cast<char const*>(hit) - text_.data()) : npos;
    }
    return found;
}

std::size_t LineCursor::findLineEnd()
{
    // npos is the largest std::size_t, so std::min picks the character that was found, and gives
    // npos when neither was.
    return std::min(next('\n', next_line_feed_), next('\r', next_carriage_return_));
}

// The text of the line is a view into text_, not a copy. It holds until refill() moves the buffer,
// so a caller that needs it after the next peek() must copy it.
Line LineCursor::makeLine(std::size_t end, std::size_t next_offset) const
{
    if (end - offset_ > max_line_length)
    {
        // line_number_ counts the lines already taken, so the line at hand is one further.
        // DeckLines::peek() turns this into an error that names the file.
        throw LineTooLong{line_number_ + 1};
    }
    Line line;
    line.text = trim(text_.substr(offset_, end - offset_));
    line.next_offset = next_offset;
    line.number = line_number_ + 1;
    return line;
}

// Looks at the next line without moving past it: asking again gives the same line until it is
// taken. Searches the text at hand for a line end, refills while there is none, and hands out what
// remains as the last line once the input is used up.
std::optional<Line> LineCursor::peek()
{
    if (!started_)
    {
        start();
    }
    while (true)
    {
        std::size_t const end = findLineEnd();
        if (end != npos)
        {
            bool const carriage_return = text_[end] == '\r';
            // A carriage return at the end of the block may be the first
            // half of "\r\n": the next block tells.
            if (!(carriage_return && end + 1 == text_.size() && more()))
            {
                // "\n", "\r\n" and a lone "\r" each end a line. For "a\r\nb" the end is at 1 and
                // the next line starts at 3; without the step over "\n" an empty line would be
                // counted in between and later line numbers would be off.
                std::size_t next_offset = end + 1;
                if (carriage_return && next_offset < text_.size() && text_[next_offset] == '\n')
                {
                    ++next_offset;
                }
                return makeLine(end, next_offset);
            }
        }
        if (!refill())
        {
            break;
        }
    }
    // A text that ends in a line end stops here, so no empty line is added after it; for "a\nb"
    // the "b" goes on to the return below.
    if (offset_ >= text_.size())
    {
        return std::nullopt;
    }
    // The last line has no line end (or ends in a carriage return).
    return makeLine(text_.size(), text_.size());
}

// Moves the unread rest to the front of the buffer and reads more text behind it. Returns false
// when nothing was added. Views into the earlier text are invalid afterwards, and offsets into it
// too, which is why both remembered line ends are reset.
bool LineCursor::refill()
{
    if (!more())
    {
        return false;
    }
    constexpr std::size_t block_size = std::size_t{1} << 18;
    std::size_t const rest = text_.size() - offset_;
    // Checked before the buffer grows, so input without line ends is stopped at the limit instead
    // of being gathered in memory.
    if (rest > max_line_length)
    {
        throw LineTooLong{line_number_ + 1};
    }
    if (buffer_.empty())
    {
        // The buffer is allocated on the first refill, so a cursor that never reads a stream needs
        // none.
        buffer_.resize(block_size);
    }
    else if (rest + block_size / 2 > buffer_.size())
    {
        // A line longer than half a block: make room for it, up to the
        // longest line allowed and a block more.
        buffer_.resize(std::min(2 * buffer_.size(), max_line_length + block_size));
    }
    // Source and target overlap when the rest is longer than the part already used, so memcpy
    // would not do. The resize above keeps the old content, and offset_ still counts from the
    // start of the buffer here. With a block of 256 KiB and a rest of 200 KiB, 200 + 128 exceeds
    // 256: the buffer doubles to 512 KiB and 312 KiB are read behind the rest.
    std::memmove(buffer_.data(), buffer_.data() + offset_, rest);
    in_->read(buffer_.data() + rest, static_cast<std::streamsize>(buffer_.size() - rest));
    auto const count = static_cast<std::size_t>(in_->gcount());
    bytes_read_ += count;
    // A read that comes up short sets the stream's fail state yet may have brought bytes. Those
    // are used below, and the flag spares another read at the end of the input.
    at_end_ = count == 0 || !*in_;
    text_ = std::string_view(buffer_.data(), rest + count);
    offset_ = 0;
    next_line_feed_ = stale;
    next_carriage_return_ = stale;
    return count != 0;
}

// Puts a source on top of the stack, so that peek() reads it next. The cursor reads from the
// stream, so the two are handed over together and the source owns both.
void DeckLines::open(std::string const& name, std::unique_ptr<LineCursor> cursor,
                     std::unique_ptr<std::istream> stream)
{
    names_.push_back(name);
    Source source;
    // The source and each line handed out point at this string. names_ must keep its elements in
    // place while it grows, and the name stays there after the source is popped, because a line or
    // message may still refer to it.
    source.name = &names_.back();
    std::error_code error;
    auto const canonical = std::filesystem::weakly_canonical(name, error);
    source.identity = error ? name : canonical.string();
    source.stream = std::move(stream);
    source.cursor = std::move(cursor);
    stack_.push_back(std::move(source));
}

// Gives the next line of the innermost open file and falls back to its includer when that file
// ends, so callers see one run of lines across files. The deck itself stays on the stack at its
// end; include() and bytesRead() rely on the stack not being empty.
std::optional<Line> DeckLines::peek()
{
    for (;;)
    {
        std::optional<Line> line;
        try
        {
            line = stack_.back().cursor->peek();
        }
        catch (LineCursor::LineTooLong const& e)
        {
            throw std::runtime_error(fmt::format("{:s}:{:d}: line longer than {:d} MiB",
                                                 *stack_.back().name, e.number,
                                                 LineCursor::max_line_length >> 20));
        }
        if (line)
        {
            line->file = stack_.back().name;
            return line;
        }
        if (stack_.size() == 1)
        {
            return std::nullopt;
        }
        // Taken over before the pop, which destroys the cursor that holds the count.
        bytes_of_closed_files_ += stack_.back().cursor->bytesRead();
        stack_.pop_back(); // the included file is read: back to its includer
    }
}

// Counts closed files as well as open ones, so the total does not fall when an included file ends.
// admitGenerated() derives its limits from it.
std::uint64_t DeckLines::bytesRead() const
{
    std::uint64_t bytes = bytes_of_closed_files_;
    for (auto const& source : stack_)
    {
        bytes += source.cursor->bytesRead();
    }
    return bytes;
}

// Resolves the path, checks it and pushes the file on the stack; its lines then come before the
// rest of the includer. Each refusal is thrown with the place of the including line, before
// anything is pushed.
void DeckLines::include(std::string const& path, Line const& at)
{
    // The line's own file is preferred to the top of the stack: looking for continuation lines may
    // already have closed the file in which the keyword stands.
    std::string const& from = at.file ? *at.file : *stack_.back().name;
    auto const where = fmt::format("{:s}:{:d}", from, at.number);
    std::filesystem::path resolved(path);
    if (resolved.is_relative())
    {
        // A relative path starts at the folder of the including file, not at the working
        // directory: "mesh/a.inp" that includes "b.inp" reads "mesh/b.inp".
        resolved = std::filesystem::path(from).parent_path() / resolved;
    }
    std::string const name = resolved.lexically_normal().string();
    // The deck itself is on the stack too, so with a limit of 2 the deck and two nested files may
    // be open, and a third nested file is refused.
    if (stack_.size() > max_include_depth)
    {
        throw std::runtime_error(
            fmt::format("{:s}: included file '{:s}' nests deeper than {:d} files", where, path,
                        max_include_depth));
    }
    std::error_code error;
    auto const canonical = std::filesystem::weakly_canonical(name, error);
    // The canonical path makes different spellings and symbolic links of one file compare equal.
    // When it cannot be found, the name itself is compared, as in open().
    std::string const identity = error ? name : canonical.string();
    // Compares with the files open now, not with those already closed: a file may be included
    // twice in a row, but not from within itself, directly or through others.
    for (auto const& source : stack_)
    {
        if (source.identity == identity)
        {
            throw std::runtime_error(
                fmt::format("{:s}: included file '{:s}' includes itself (through {:s})", where,
                            path, *source.name));
        }
    }
    // The deck chooses what it includes: a device, a FIFO or a socket could
    // block the run or never end, a directory holds no deck. Only regular
    // files are opened.
    std::error_code status_error;
    auto const status = std::filesystem::status(name, status_error);
    // If the status cannot be read, the check is passed over and openDeck() gives the system's
    // reason.
    if (!status_error && status.type() != std::filesystem::file_type::regular)
    {
        throw std::runtime_error(
            fmt::format("{:s}: included file '{:s}' is not a regular file", where, path));
    }
    auto stream = openDeck(name);
    if (!stream.stream)
    {
        throw std::runtime_error(
            fmt::format("{:s}: cannot open included file '{:s}': {:s}", where, path, stream.error));
    }
    ZEB_INFO("Reading included file: {:s}", name);
    auto cursor = std::make_unique<LineCursor>(*stream.stream);
    // The cursor refers to the stream object, not to the pointer, so moving the pointer into the
    // source leaves the cursor's reference valid.
    open(name, std::move(cursor), std::move(stream.stream));
}

// An absent parameter and one without a value both give an empty string; use has() where the
// difference matters.
std::string InpKeyword::value(std::string const& key) const
{
    auto const it = parameters.find(key);
    return it == parameters.end() ? std::string{} : it->second;
}

// Splits a keyword line into its name and parameters. "*Element, type=C3D8, elset=Bulk" gives the
// name "ELEMENT" with TYPE = "C3D8" and ELSET = "Bulk": names are put in upper case for lookup,
// values keep their case because they may be file or set names. An empty text gives an empty name.
InpKeyword parseKeyword(std::string_view text)
{
    InpKeyword keyword;
    auto const fields = InpFields::compactFields(text);
    if (fields.empty())
    {
        return keyword;
    }
    keyword.name = InpFields::toUpper(fields[0]);
    if (!keyword.name.empty() && keyword.name[0] == '*')
    {
        keyword.name.erase(0, 1);
    }
    for (std::size_t i = 1; i < fields.size(); ++i)
    {
        std::string_view const field = fields[i];
        std::size_t const equals = field.find('=');
        if (equals == std::string_view::npos)
        {
            keyword.parameters[InpFields::toUpper(trim(field))] = std::string{};
        }
        else
        {
            // Splits at the first "=", so a value may hold further ones: "input=a=b.inp" gives
            // "a=b.inp". A parameter given twice keeps its later value.
            keyword.parameters[InpFields::toUpper(trim(field.substr(0, equals)))] =
                std::string(trim(field.substr(equals + 1)));
        }
    }
    return keyword;
}

// Chains the positions of equal labels. next_ has one entry per position, so positions must be
// added in order from 0 without gaps. For labels 7, 9, 7 the entry of 7 is first 0 and last 2,
// next_[0] is 2 and the other two links are npos.
void LabelIndex::add(std::uint64_t label, std::size_t position)
{
    next_.push_back(npos);
    auto const [it, inserted] = entries_.try_emplace(label, Entry{position, position});
    if (!inserted)
    {
        next_[it->second.last] = position;
        it->second.last = position;
    }
}

std::size_t LabelIndex::first(std::uint64_t label) const
{
    auto const it = entries_.find(label);
    return it == entries_.end() ? npos : it->second.first;
}

std::size_t LabelIndex::last(std::uint64_t label) const
{
    auto const it = entries_.find(label);
    return it == entries_.end() ? npos : it->second.last;
}

// Finds the definition in force at a given position by following the label's chain, which rises
// from first to last. With a label at 0, 2 and 5, a bound of 4 gives 2; a bound before the first
// definition gives npos.
std::size_t LabelIndex::lastNotAfter(std::uint64_t label, std::size_t bound) const
{
    std::size_t position = first(label);
    if (position == npos || position > bound)
    {
        return npos;
    }
    while (next_[position] != npos && next_[position] <= bound)
    {
        position = next_[position];
    }
    return position;
}

// The result is the shared `fields` vector, which the next call of compact() or positional()
// overwrites; its views point into `line`. Finish with one line's fields, or copy them, before
// splitting another.
std::vector<std::string_view> const& ReaderState::compact(std::string_view line)
{
    InpFields::splitCompact(line, fields);
    return fields;
}

std::vector<std::string_view> const& ReaderState::positional(std::string_view line)
{
    InpFields::splitPositional(line, fields);
    return fields;
}

// Directs the handlers to the lists of the whole model. Repeated labels are tracked per list,
// keyed by its address, so the same label in two parts is not taken for a repeat.
void ReaderState::scopeToModel()
{
    scope = {&model.nodes, &model.elements, &model.nsets, &model.elsets, &model.sections};
    node_repeats = &label_repeats[scope.nodes];
    element_repeats = &label_repeats[scope.elements];
}

void ReaderState::scopeTo(InpPart& part)
{
    scope = {&part.nodes, &part.elements, &part.nsets, &part.elsets, &part.sections};
    node_repeats = &label_repeats[scope.nodes];
    element_repeats = &label_repeats[scope.elements];
}

void ReaderState::scopeTo(InpInstance& instance)
{
    scope = {&instance.nodes, &instance.elements, &instance.nsets, &instance.elsets,
             &instance.sections};
    node_repeats = &label_repeats[scope.nodes];
    element_repeats = &label_repeats[scope.elements];
}

// The maps know a list by its address alone, so a list must be forgotten when it goes away or is
// replaced; a new list at that address would inherit its labels. When the list belongs to the
// current scope, set the scope again afterwards: node_repeats and element_repeats point into the
// erased entries.
void ReaderState::forgetLabels(void const* list)
{
    label_indexes.erase(list);
    label_repeats.erase(list);
}

void ReaderState::checkRepeatedLabels()
{
    // The domain mesh looks node labels up with the last node of a label;
    // elements are all kept.
    node_repeats->check(*scope.nodes,
                        [this](std::uint64_t label)
                        {
                            warnAboutLine("a node label defined again",
                                          fmt::format("node {:d} is defined again; the later "
                                                      "definition is used",
                                                      label));
                        });
    element_repeats->check(*scope.elements,
                           [this](std::uint64_t label)
                           {
                               warnAboutLine("an element label defined again",
                                             fmt::format("element {:d} is defined again; both "
                                                         "definitions are kept as elements",
                                                         label));
                           });
}

// Creates the index of the scope's node list on first use and syncs it on every call, since data
// lines add nodes between lookups.
LabelIndex const& ReaderState::nodeIndex()
{
    LabelIndex& index = label_indexes[scope.nodes];
    index.sync(*scope.nodes);
    return index;
}

LabelIndex const& ReaderState::elementIndex()
{
    return indexOf(*scope.elements);
}

LabelIndex const& ReaderState::indexOf(InpElementList const& elements)
{
    LabelIndex& index = label_indexes[&elements];
    index.sync(elements);
    return index;
}

std::string ReaderState::location() const
{
    return fmt::format("{:s}:{:d}", current.file ? *current.file : std::string{}, current.number);
}

// Uses the number of steps as the number of the open one, which relies on a step being in the
// model by the time in_step is set.
std::string ReaderState::stepText() const
{
    return in_step ? fmt::format(", step {:d}", model.steps.size()) : std::string{};
}

// Warns in the log and also records the load in the model, so that it can still be told after
// reading which conditions are absent.
void ReaderState::leaveOutLoadOutsideStep(std::string const& condition)
{
    warnAboutLine("a load outside a step",
                  fmt::format("{:s} stands outside a step and is left out: loads act within steps",
                              condition));
    model.conditions_left_out.push_back(
        {fmt::format("{:s} ({:s}, outside a step)", condition, location()),
         "loads act within steps"});
}

// Writes the message and nothing more; the caller has to drop the line itself.
void ReaderState::refuseLine(std::string_view reason) const
{
    ZEB_ERR_CAPPED("{:s}: {:s}; line ignored: {:s}", location(), reason, current.text);
}

void ReaderState::warnAboutLine(std::string_view kind, std::string_view message) const
{
    // Counted by kind: the console shows the first few of each.
    BaseLib::logCappedAs(spdlog::level::warn, kind, "{:s}: {:s}", location(), message);
}

// Asks leave to generate `count` items, so it must be called before they are made. The
// enumerator's value is the weight of one item and must not be 0. Both limits grow with the bytes
// read, so a long deck may generate more than a short one. A refused request leaves the total as
// it was; an admitted one is added to it.
bool ReaderState::admitGenerated(std::uint64_t count, Generated kind)
{
    auto const weight = static_cast<std::uint64_t>(kind);
    bool const temperatures = kind == Generated::Temperatures;
    char const* const what = kind == Generated::Nodes      ? "nodes"
                             : kind >= Generated::Elements ? "elements"
                             : temperatures                ? "node temperatures"
                                                           : "entries";
    char const* const subject = temperatures ? "the set's temperatures" : "generation";
    // With 10 bytes per unit and 50000 bytes read, `grown` is 5000. A line limit of 1000 is then
    // raised to 5000, and at weight 4 a line may generate 1250 items. A setting of 0 turns the
    // growth off and avoids a division by zero.
    std::uint64_t const grown = limits.deck_bytes_per_generated_unit == 0
                                    ? 0
                                    : cursor.bytesRead() / limits.deck_bytes_per_generated_unit;
    std::uint64_t const per_line = std::max(limits.generated_per_line, grown);
    std::uint64_t const per_read = std::max(limits.generated_per_read, grown);
    // Dividing the limit instead of multiplying the count keeps a huge count from overflowing.
    // Once this test is passed, count * weight is at most per_line.
    if (count > per_line / weight)
    {
        refuseLine(fmt::format("{:s} exceed{:s} the limit of {:d} {:s} per line", subject,
                               temperatures ? "" : "s", per_line / weight, what));
        return false;
    }
    // The first comparison keeps the unsigned subtraction in the second from wrapping round.
    if (generated_total > per_read || count * weight > per_read - generated_total)
    {
        refuseLine(fmt::format("{:s} would exceed the limit of {:d} {:s} per deck", subject,
                               per_read / weight, what));
        return false;
    }
    generated_total += count * weight;
    return true;
}

namespace
{
/// The INPUT= file name without the quotes it may stand in.
std::string inputPath(InpKeyword const& keyword)
{
    std::string path = keyword.value("INPUT");
    // Strips a pair of equal quotes. A lone quote is its own front and back, so the length is
    // tested first; size() - 2 would wrap round for it.
    if (path.size() >= 2 && (path.front() == '"' || path.front() == '\'') &&
        path.back() == path.front())
    {
        path = path.substr(1, path.size() - 2);
    }
    return path;
}
} // namespace

// *Include, input=mesh/part.inp
void keywordInclude(ReaderState& state, InpKeyword const& keyword)
{
    std::string const path = inputPath(keyword);
    if (path.empty())
    {
        state.warnAboutLine("*INCLUDE without INPUT=", "*INCLUDE without INPUT= is ignored");
        return;
    }
    // Control returns to the main loop, whose next peek() reads the first line of the included
    // file.
    state.cursor.include(path, state.current);
}

// Names the keywords whose INPUT= stands for a file of data lines; handleKeyword() leaves the
// parameter of other keywords to their handlers.
bool readsInputFile(std::string_view keyword)
{
    return keyword == "NODE" || keyword == "ELEMENT" || keyword == "NSET" || keyword == "ELSET" ||
           keyword == "AMPLITUDE";
}

// *Node, input=nodes.inp
void includeInput(ReaderState& state, InpKeyword const& keyword)
{
    std::string const path = inputPath(keyword);
    if (path.empty())
    {
        state.warnAboutLine("INPUT= without a file name",
                            fmt::format("*{:s}, INPUT= names no file; the data lines that follow "
                                        "it are read",
                                        keyword.name));
        return;
    }
    state.cursor.include(path, state.current);
}

namespace
{
/// Keywords in the order the reader recognises them; every other name is
/// skipped together with its data lines.
std::unordered_map<std::string_view, KeywordHandler> const& keywordHandlers()
{
    // The keys are views of string literals, which live as long as the program. INCLUDE has no
    // entry because handleKeyword() deals with it before the lookup. Several procedures share one
    // handler, which is given the keyword and can tell them apart by name.
    static std::unordered_map<std::string_view, KeywordHandler> const handlers = {
        {"PART", keywordPart},
        {"END PART", keywordEndPart},
        {"ASSEMBLY", keywordAssembly},
        {"END ASSEMBLY", keywordEndAssembly},
        {"INSTANCE", keywordInstance},
        {"END INSTANCE", keywordEndInstance},
        {"STEP", keywordStep},
        {"END STEP", keywordEndStep},
        {"HEADING", keywordHeading},
        {"NODE", keywordNode},
        {"ELEMENT", keywordElement},
        {"NSET", keywordNset},
        {"ELSET", keywordElset},
        {"ELGEN", keywordElgen},
        {"NCOPY", keywordNcopy},
        {"NGEN", keywordNgen},
        {"NFILL", keywordNfill},
        {"FILM", keywordFilm},
        {"MATERIAL", keywordMaterial},
        {"ELASTIC", keywordElastic},
        {"DENSITY", keywordDensity},
        {"CONDUCTIVITY", keywordConductivity},
        {"SPECIFIC HEAT", keywordSpecificHeat},
        {"EXPANSION", keywordExpansion},
        {"PERMEABILITY", keywordPermeability},
        {"SOLID SECTION", keywordSolidSection},
        {"BOUNDARY", keywordBoundary},
        {"CLOAD", keywordCload},
        {"DLOAD", keywordDload},
        {"DFLUX", keywordDflux},
        {"AMPLITUDE", keywordAmplitude},
        {"SFILM", keywordSfilm},
        {"DSLOAD", keywordDsload},
        {"DSFLUX", keywordDsflux},
        {"CFLUX", keywordCflux},
        {"INITIAL CONDITIONS", keywordInitialConditions},
        {"SURFACE", keywordSurface},
        {"TIE", keywordTie},
        {"STATIC", keywordProcedure},
        {"COUPLED TEMPERATURE-DISPLACEMENT", keywordProcedure},
        {"HEAT TRANSFER", keywordProcedure},
        {"SOILS", keywordProcedure},
        {"TEMPERATURE", keywordTemperature},
    };
    return handlers;
}

// InstancePlacement must stay the last enumerator: handleData() uses the mode as an index, and a
// mode added after it would lie outside the table.
constexpr std::size_t data_mode_count =
    static_cast<std::size_t>(InpDataMode::InstancePlacement) + 1;

/// Data-line handler per data mode; None and Heading ignore their lines.
std::array<DataHandler, data_mode_count> const& dataHandlers()
{
    static std::array<DataHandler, data_mode_count> const handlers = []
    {
        // The braces set each entry to null, so a mode without a handler is skipped by
        // handleData().
        std::array<DataHandler, data_mode_count> table{};
        auto set = [&table](InpDataMode mode, DataHandler handler)
        { table[static_cast<std::size_t>(mode)] = handler; };
        set(InpDataMode::Node, dataNode);
        set(InpDataMode::Element, dataElement);
        set(InpDataMode::Nset, dataNset);
        set(InpDataMode::Elset, dataElset);
        set(InpDataMode::Elastic, dataElastic);
        set(InpDataMode::Density, dataDensity);
        set(InpDataMode::Conductivity, dataConductivity);
        set(InpDataMode::SpecificHeat, dataSpecificHeat);
        set(InpDataMode::Expansion, dataExpansion);
        set(InpDataMode::Permeability, dataPermeability);
        set(InpDataMode::Boundary, dataBoundary);
        set(InpDataMode::Cload, dataCload);
        set(InpDataMode::Dload, dataDload);
        set(InpDataMode::Dflux, dataDflux);
        set(InpDataMode::Film, dataFilm);
        set(InpDataMode::Sfilm, dataSfilm);
        set(InpDataMode::Dsload, dataDsload);
        set(InpDataMode::Dsflux, dataDsflux);
        set(InpDataMode::Cflux, dataCflux);
        set(InpDataMode::Amplitude, dataAmplitude);
        set(InpDataMode::ProcedureLine, dataProcedureLine);
        set(InpDataMode::InitialConditions, dataInitialConditions);
        set(InpDataMode::Surface, dataSurface);
        set(InpDataMode::Temperature, dataTemperature);
        set(InpDataMode::Elgen, dataElgen);
        set(InpDataMode::Ncopy, dataNcopy);
        set(InpDataMode::Ngen, dataNgen);
        set(InpDataMode::Nfill, dataNfill);
        set(InpDataMode::InstancePlacement, dataInstancePlacement);
        return table;
    }();
    return handlers;
}

/// Joins the lines that continue a keyword line ending in a comma. Empty and
/// comment lines in between are dropped; a keyword line ends the
/// continuation and is handed back to the main loop untaken.
std::string continuedKeywordText(DeckLines& cursor, std::string_view first)
{
    // Copied at once, because peek() may refill the buffer or close the file that `first` points
    // into. "*Element, type=C3D8," followed by "elset=Bulk" gives "*Element,
    // type=C3D8,elset=Bulk"; that has no comma at its end, so the joining stops.
    std::string text(first);
    while (!text.empty() && text.back() == ',')
    {
        auto const next = cursor.peek();
        if (!next)
        {
            break;
        }
        LineKind const kind = classify(next->text);
        if (kind == LineKind::Keyword)
        {
            break;
        }
        // Taken after the keyword test, so a keyword line stays in place and the main loop sees it
        // next.
        cursor.take(*next);
        if (kind == LineKind::Data)
        {
            text += next->text;
        }
    }
    return text;
}

// Closes what the previous keyword left open, then runs the handler of the new one. The order
// matters: *INCLUDE must return before the mode is reset, and any other keyword must reset it
// before its handler chooses a new one.
void handleKeyword(ReaderState& state, std::string_view text)
{
    InpKeyword const keyword = parseKeyword(text);
    // Successive *TEMPERATURE keywords go on without a flush; any other keyword flushes first, and
    // readLines() does so at the end of the deck.
    if (keyword.name != "TEMPERATURE")
    {
        state.flushTemperatures();
    }
    if (keyword.name == "INCLUDE")
    {
        noteSkippedParameters(state, keyword);
        // The included lines stand in place of this one: data lines there
        // go on with the keyword before it (*Node / *Include, input=nodes.inp).
        keywordInclude(state, keyword);
        return;
    }
    reportSurplusLabels(state);
    // A keyword without a handler leaves the mode at None, and that is how its data lines come to
    // be skipped.
    state.mode = InpDataMode::None;
    auto const& handlers = keywordHandlers();
    if (auto const it = handlers.find(keyword.name); it != handlers.end())
    {
        noteSkippedParameters(state, keyword);
        it->second(state, keyword);
        // *Node, input=nodes.inp: its data lines stand in that file, read
        // next as an included file is.
        if (keyword.has("INPUT") && readsInputFile(keyword.name))
        {
            // Comes after the handler, which has to set the mode and scope that the lines of the
            // file are read with. Data lines after the keyword in the including file follow in the
            // same mode.
            includeInput(state, keyword);
        }
        return;
    }
    noteSkippedKeyword(state, keyword);
}

// Reads a data line according to the mode that the last keyword set; a mode without a handler
// drops the line.
void handleData(ReaderState& state, std::string_view text)
{
    if (DataHandler const handler = dataHandlers()[static_cast<std::size_t>(state.mode)])
    {
        handler(state, text);
        // *NODE, *ELEMENT and the generators add to the scope's lists.
        state.checkRepeatedLabels();
    }
}

/// Runs one line's handler; a number that does not convert, or converts to
/// infinity or not-a-number, is reported with the deck's path, line number
/// and text before the error goes on unchanged.
template <typename Handle>
void withLineLocation(ReaderState const& state, Handle handle)
{
    // Other exceptions, such as those of DeckLines::include(), pass without a message here because
    // they carry their own place. A plain `throw` hands on the same exception object, so callers
    // can still tell the types apart.
    try
    {
        handle();
    }
    catch (InpFields::NonFiniteNumber const& e)
    {
        ZEB_ERR("{:s}: {:s} in line: {:s}", state.location(), e.what(), state.current.text);
        throw;
    }
    catch (std::invalid_argument const&)
    {
        ZEB_ERR("{:s}: cannot read a number in line: {:s}", state.location(), state.current.text);
        throw;
    }
    catch (std::out_of_range const&)
    {
        ZEB_ERR("{:s}: number out of range in line: {:s}", state.location(), state.current.text);
        throw;
    }
}

void logSummary(InpModel const& model)
{
    ZEB_INFO("INP parsing complete:");
    ZEB_INFO("  Parts: {:d}", model.parts.size());
    ZEB_INFO("  Instances: {:d}", model.instances.size());
    ZEB_INFO("  Materials: {:d}", model.materials.size());
    ZEB_INFO("  Steps: {:d}", model.steps.size());
    ZEB_INFO("  Ties: {:d}", model.ties.size());
    ZEB_INFO("  Surfaces: {:d}", model.surfaces.size());
    ZEB_INFO("  Initial conditions: {:d}", model.initial_conditions.size());
    ZEB_INFO("  Global BCs: {:d}", model.boundaries.size());
    ZEB_INFO("  NSETs: {:d}", model.nsets.size());
    for (std::size_t i = 0; i < model.steps.size(); ++i)
    {
        ZEB_INFO("  Step[{}] BCs: {:d}, DLOADs: {:d}", i, model.steps[i].boundaries.size(),
                 model.steps[i].dloads.size());
    }
    // With instances the mesh is counted per instance; the model's own lists are counted when
    // there are none.
    if (!model.instances.empty())
    {
        for (auto const& [name, instance] : model.instances)
        {
            ZEB_INFO("  Instance '{:s}' (part='{:s}'): {:d} nodes, {:d} elements", name,
                     instance.part, instance.nodes.size(), instance.elements.size());
        }
    }
    else
    {
        ZEB_INFO("  Global: {:d} nodes, {:d} elements", model.nodes.size(), model.elements.size());
    }
}

/// Reads a deck from `input`, its text in memory or a stream.
template <typename Input>
InpModel readLines(Input& input, std::string const& source_name, ReaderLimits const& limits)
{
    // One loop serves decks in memory and streams; the two differ in what the state's cursor is
    // built from. Each line is peeked, taken and made current before its handler runs, so that
    // location() names the right line.
    ZEB_INFO("Parsing INP file: {:s}", source_name);
    ReaderState state(source_name, input, limits);
    while (auto const line = state.cursor.peek())
    {
        state.cursor.take(*line);
        state.current = *line;
        switch (classify(line->text))
        {
        case LineKind::Empty:
        case LineKind::Comment:
            break;
        case LineKind::Keyword:
        {
            std::string const keyword_text = continuedKeywordText(state.cursor, line->text);
            // The line's view may have become invalid while continuation lines were looked for, so
            // messages are pointed at the joined copy. The number stays that of the keyword's
            // first line.
            state.current.text = keyword_text;
            withLineLocation(state, [&] { handleKeyword(state, keyword_text); });
            break;
        }
        case LineKind::Data:
            withLineLocation(state, [&] { handleData(state, line->text); });
            break;
        }
    }
    // The end of the deck closes what a following keyword would otherwise have closed. The pending
    // element comes first, so that the mesh check and the summary see it, and the temperatures are
    // flushed before they are moved into the model.
    finishPendingElement(state);
    reportSurplusLabels(state);
    checkInstancedMesh(state.model, state.cursor.bytesRead(), state.limits, source_name);
    state.flushTemperatures();
    state.model.node_temperatures.assign(std::move(state.temperatures));
    reportSkippedKeywords(state);
    reportSkippedParameters(state);
    reportConditionChanges(state);
    logSummary(state.model);
    // The model is a member of a local object, which a plain return would copy; the move hands
    // over the mesh without that. The summary has to be logged before it.
    return std::move(state.model);
}
} // namespace
} // namespace InpReaderDetail

namespace
{
/// Passes reads through to the deck's own buffer and reports, after each
/// block, the deck's bytes taken in to the progress line.
class ProgressReporting final : public std::streambuf
{
public:
    ProgressReporting(std::streambuf& source, std::function<std::uint64_t(std::uint64_t)> position)
        : source_(source), position_(std::move(position))
    {
    }

protected:
    // Looks at the next character without consuming it, so nothing is counted. This buffer sets up
    // no get area of its own, so each read comes through these overrides and read_ stays exact.
    int_type underflow() override { return source_.sgetc(); }
    int_type uflow() override
    {
        auto const c = source_.sbumpc();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++read_;
        return c;
    }
    // The block reads of LineCursor::refill() arrive here. The position function turns the bytes
    // of text into bytes on disk, which for a gzip file differ, so that progress is measured in
    // the same unit as the total given to the stage.
    std::streamsize xsgetn(char* target, std::streamsize count) override
    {
        auto const got = source_.sgetn(target, count);
        read_ += static_cast<std::uint64_t>(got);
        BaseLib::Progress::done(position_(read_));
        return got;
    }

private:
    // Not owned: the deck's stream must outlive this object.
    std::streambuf& source_;
    std::function<std::uint64_t(std::uint64_t)> position_;
    std::uint64_t read_ = 0;
};
} // namespace

// Reads a deck already in memory through the same loop as a file; `source_name` stands in for the
// path in messages.
InpModel readInpText(std::string_view text, std::string const& source_name,
                     ReaderLimits const& limits)
{
    using namespace InpReaderDetail;
    return readLines(text, source_name, limits);
}

InpModel readInpFile(std::string const& path, ReaderLimits const& limits)
{
    using namespace InpReaderDetail;
    auto deck = openDeck(path);
    if (!deck.stream)
    {
        ZEB_ERR("Cannot open INP file: {:s}: {:s}", path, deck.error);
        throw std::runtime_error("Cannot open INP file: " + path + ": " + deck.error);
    }
    // The deck is read block by block as the lines are handled, so it is
    // never held in memory whole; each block tells the progress line how far
    // the reading got.
    BaseLib::Progress::stage("Reading", deck.size, BaseLib::Progress::Unit::Bytes);
    // Declared after `deck` and before `in`, so the stream goes first and the deck's buffer last.
    // Included files open their own streams and do not pass through here; neither are they part of
    // deck.size.
    ProgressReporting reporting(*deck.stream->rdbuf(), deck.position);
    std::istream in(&reporting);
    // A gzip stream throws on a read error, and the wrapping stream has to do the same. Otherwise
    // it would swallow the exception, LineCursor would take the failed read for the end of the
    // input, and a truncated deck would be read as a complete one.
    in.exceptions(deck.stream->exceptions());
    return readLines(in, path, limits);
}
