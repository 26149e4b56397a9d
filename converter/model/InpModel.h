#pragma once

// The in-memory image of one Abaqus input deck, kept close to its written
// form: labels as written, names in the case they were written in (upper case
// only where noted), no reference validated. Plain value records.

#include "converter/model/InpElementList.h"
#include "converter/model/NumberMap.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct InpNode
{
    std::uint64_t id = 0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct InpSection
{
    std::string elset;
    std::string material;
};

struct InpMaterial
{
    std::string name;
    double youngs_modulus = 0.0;
    double poisson_ratio = 0.0;
    double density = 0.0;
    double conductivity = 0.0;
    double specific_heat = 0.0;
    double expansion = 0.0;
    double permeability = 0.0;
    double specific_weight = 1.0;
};

using InpSetMap = std::map<std::string, std::vector<std::uint64_t>>;

struct InpPart
{
    std::string name;
    std::vector<InpNode> nodes;
    InpElementList elements;
    InpSetMap nsets;
    InpSetMap elsets;
    std::vector<InpSection> sections;
};

struct InpInstance
{
    std::string name;
    std::string part;
    std::vector<InpNode> nodes;
    InpElementList elements;
    InpSetMap nsets;
    InpSetMap elsets;
    std::vector<InpSection> sections;
    std::array<double, 3> translation{0.0, 0.0, 0.0};
    bool has_translation = false;
    /// point a (x, y, z), point b (x, y, z), angle in degrees about a -> b
    std::array<double, 7> rotation{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    bool has_rotation = false;
};

struct InpAssemblySet
{
    std::string instance;
    std::vector<std::uint64_t> ids;
};

struct InpBoundary
{
    std::string nset;
    std::int32_t first_dof = 0;
    std::int32_t last_dof = 0;
    double value = 0.0;
    std::string amplitude; ///< upper case; empty when none
};

struct InpCload
{
    std::string target;
    std::int32_t dof = 0;
    double magnitude = 0.0;
    std::string amplitude; ///< upper case; empty when none
};

struct InpDload
{
    std::string elset;
    std::string load_type;
    double magnitude = 0.0;
    bool is_gravity = false;
    std::array<double, 3> direction{0.0, 0.0, 0.0};
    std::string amplitude; ///< upper case; empty when none
};

struct InpFilm
{
    std::string target;
    std::string face;
    double sink_temperature = 0.0;
    double film_coefficient = 0.0;
};

struct InpDflux
{
    std::string elset;
    std::string load_type;
    double magnitude = 0.0;
    std::string amplitude; ///< upper case; empty when none
};

/// A load on a surface (*DSLOAD, *DSFLUX): the surface as written, its
/// label (P, TRSHR, S, ...) as written and its magnitude.
struct InpSurfaceLoad
{
    std::string surface;
    std::string label;
    double magnitude = 0.0;
    std::string amplitude; ///< upper case; empty when none
};

/// A concentrated flux (*CFLUX): a node set or node label, its degree of
/// freedom and magnitude.
struct InpCflux
{
    std::string target;
    std::int32_t dof = 0;
    double magnitude = 0.0;
    std::string amplitude; ///< upper case; empty when none
};

struct InpInitialCondition
{
    std::string type; ///< upper case
    std::string target;
    double value = 0.0;
};

struct InpSurfaceFace
{
    std::string elset;
    std::string face;
};

struct InpSurface
{
    std::vector<InpSurfaceFace> faces;
    /// TYPE=NODE: a surface of nodes, not of element faces; its data lines
    /// are not read as faces.
    bool node_based = false;
};

struct InpTie
{
    std::string name;
    bool adjust = true;
    std::string slave;
    std::string master;
    /// A cyclic symmetry tie (TYPE=CYCLIC SYMMETRY, or the CYCLIC SYMMETRY,
    /// MULTISTAGE, FLUIDCYCLIC or FLUIDPERIODIC parameter): its two sides
    /// meet only after a rotation or a shift, so they are never merged.
    bool cyclic = false;
};

struct InpAmplitude
{
    std::string name;                              ///< upper case
    std::vector<std::pair<double, double>> points; ///< (time, value)
};

struct InpStep
{
    std::string name;
    std::string procedure; ///< upper case
    bool nlgeom = false;
    double initial_increment = 1.0;
    double time_period = 1.0;
    double min_increment = 1e-5;
    double max_increment = 1.0;
    bool steady_state = false;
    std::vector<InpBoundary> boundaries;
    std::vector<InpFilm> sfilms;
    std::vector<InpCload> cloads;
    std::vector<InpDload> dloads;
    std::vector<InpFilm> films;
    std::vector<InpDflux> dfluxes;
    std::vector<InpSurfaceLoad> dsloads;
    std::vector<InpSurfaceLoad> dsfluxes;
    std::vector<InpCflux> cfluxes;
    /// A procedure keyword of the step that the converter does not read
    /// (FREQUENCY, DYNAMIC, ...), upper case; empty when none.
    std::string unconverted_procedure;
};

/// A keyword the reader skipped: its name (upper case), how many keyword
/// lines carried it and where the first one stands ("file:line").
struct InpSkippedKeyword
{
    std::string name;
    std::size_t count = 0;
    std::string first_location;
};

/// A parameter of a keyword the converter reads that it does not honour.
struct InpSkippedParameter
{
    std::string keyword;   ///< as "*STEP"
    std::string parameter; ///< as "INC"
    std::size_t count = 0;
    std::string first_location;
};

/// A condition of the deck that the project leaves out, and why.
struct InpLeftOutCondition
{
    std::string condition; ///< as "*BOUNDARY on 'FIX', DOF 4, step 1"
    std::string reason;    ///< as "the solid domain has no rotations"
};

struct InpModel
{
    std::vector<InpNode> nodes;
    InpElementList elements;
    InpSetMap nsets;
    InpSetMap elsets;
    std::map<std::string, InpMaterial> materials;
    std::vector<InpSection> sections;
    std::vector<InpBoundary> boundaries;
    std::vector<InpFilm> sfilms;
    std::vector<InpInitialCondition> initial_conditions;
    std::vector<InpStep> steps;
    std::map<std::string, InpAmplitude> amplitudes;
    std::map<std::string, InpPart> parts;
    std::map<std::string, InpInstance> instances;
    std::map<std::string, InpSurface> surfaces;
    std::vector<InpTie> ties;
    /// *TEMPERATURE values by node label; the last value given for a label.
    BasicNumberMap<double> node_temperatures;
    std::map<std::string, InpAssemblySet> assembly_nsets;
    std::map<std::string, InpAssemblySet> assembly_elsets;
    /// Keywords that change the model but are not converted, in the order
    /// of their first use.
    std::vector<InpSkippedKeyword> skipped_keywords;
    std::vector<InpSkippedParameter> skipped_parameters;
    std::vector<InpLeftOutCondition> conditions_left_out;
    /// Conditions that a later step gives another value, or that an OP=NEW
    /// removes, each described as its warning names it. The project keeps
    /// the first value and applies every step from the start.
    std::vector<std::string> conditions_changed;
};
