// The configuration keys: one table that names, for every key of the configuration file and of the
// settings dialogs, the member that holds it, how a key line is checked and stored, the section and
// rule by which the writer writes it and the dialogs that show it. The reader, the writer and the
// dialog masks all walk this table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include "engine/config/rules/keyrules.h"
#include "engine/config/settings.h"
#include "engine/core/wstring.h"

// How a key line is checked and stored. The keys whose value is numbers are checked by their value rule,
// which keyrules (engine/config/rules) gives for the key, and which the main program checks by too.
enum class KeyKind {
    NotRead,         // the reader takes the key as unknown (dialog-only keys, rough_anomaly)
    Ignored,         // accepted with any value, changes nothing
    ByRule,          // checked by the key's rule, stored as read in the member
    Column,          // checked by the key's rule; written from 1 (-1 absent, where the rule allows it),
                     // stored from 0
    SimpleInversion, // checked by the key's rule, and marks simple_inversion as given
    EntityColumns,
    EntityNames,
    LayerRef,
    ResAnomaly,
    ResAnomalyFlat,
    IpAnomaly,
    IpAnomalyFlat,
    BoreholeAnomaly,
};

// The sections of a written file, in their order; every section but the header has a title line.
enum class KeySection {
    Header,
    Electrodes,
    Data,
    Topography,
    Mesh,
    StartingModel,
    Processing,
    Forward,
    Inversion,
    Noise,
    Plotting,
};
inline constexpr KeySection kKeySections[] = {
    KeySection::Header,    KeySection::Electrodes,    KeySection::Data,       KeySection::Topography,
    KeySection::Mesh,      KeySection::StartingModel, KeySection::Processing, KeySection::Forward,
    KeySection::Inversion, KeySection::Noise,         KeySection::Plotting,
};
// The title line of a section, nullptr for the header.
const char *sectionTitle(KeySection section);

// How the writer writes a key's line.
enum class KeyWrite {
    Never,            // no layout writes the key
    Value,            // the member's value
    Fixed,            // the row's fixed text
    BlockColumn,      // the column that the writer's own block gives the key, -1 when it has none
    ValueOrMinusOne,  // the list, or -1 when it is empty
    UnlessEmpty,      // the list, and no line when it is empty
    Version,          // the layout's version text
    Date,             // the date of writing
    AnomalyLines,     // every anomaly line, each list column by column under the key it calls for
    WithAnomalyLines, // written among the lines of the AnomalyLines row
    MeshNodeCount,    // the mesh's node count along the row's axis minus 2 when the mesh holds a
                      // model, else the member's value
    EntityColumns,    // the model block's entity columns, when the member's list is not empty
    EntityNames,      // the member's names, when the entity column list is not empty
};

// The layouts that write a key line.
enum KeyLayout : unsigned { LayoutV1 = 1, LayoutV2 = 2, LayoutBoth = 3 };

// The blocks whose columns the column keys name, and the value groups that a block may leave out.
enum class ColumnBlock { None, Electrodes, Data, Topography, Layer, MeshNode, Model };
enum class ColumnGroup {
    Always,
    Resistance,
    Chargeability,
    Current,
    ResistanceStd,
    ChargeabilityStd,
    CalcResistance,
    CalcIp,
    CalcResistanceStd,
    CalcIpStd,
    Conductivity,
    ModelChargeability,
    Sensitivity,
};

// The settings dialogs of SAVEDIALOGMASK, as bits of a row's dialog set.
enum DialogGroup : unsigned { MeshDialog = 1, ModelDialog = 2, ForwardDialog = 4, InversionDialog = 8 };

using KeyMember =
    std::variant<std::monostate, std::int64_t EngineSettings::*, std::uint64_t EngineSettings::*,
                 double EngineSettings::*, bool EngineSettings::*, DoubleVector EngineSettings::*,
                 IndexVector EngineSettings::*, DoubleMatrix EngineSettings::*,
                 WStringList EngineSettings::*>;

struct ConfigKey {
    const char *key;  // as files and dialogs write it; the reader compares it in lower case
    KeyMember member; // the setting, where the key has one
    KeyKind kind;
    KeySection section;
    KeyWrite write;
    unsigned layouts = LayoutBoth;
    unsigned dialogs = 0;                  // DialogGroup bits
    const char *fixedText = nullptr;       // KeyWrite::Fixed
    ColumnBlock block = ColumnBlock::None; // KeyWrite::BlockColumn
    ColumnGroup group = ColumnGroup::Always;
    int axis = 0; // KeyWrite::MeshNodeCount: 0 x, 1 y, 2 z
    // The key's value rule (keyrules' rule of the key), for ByRule, Column and SimpleInversion.
    std::optional<keyrules::ValueRule> rule = std::nullopt;
};

// Every key, in the order the writer writes them within their sections and the dialogs list them.
std::span<const ConfigKey> configKeys();

enum class KeyLineResult { Stored, Refused, Unknown };

// What one reading of a configuration has stored so far: the first anomaly line of a kind in a reading
// replaces the anomalies of that kind held before; the later ones add to them.
struct KeyReading {
    bool resistivityAnomaliesRead = false; // res_anomaly, res_anomaly_to_flat_grid, borehole_res_anomaly
    bool ipAnomaliesRead = false;          // ip_anomaly, ip_anomaly_to_flat_grid
};

// key: lower case, without blanks; value: the raw text after the "=" (not trimmed). Runs the key's
// value check and, when it passes, stores the value in engineSettings():
// - single column keys are stored minus 1 (-1, an absent column, stays -1);
// - model_entity_col elements are stored minus 1;
// - layer_ref: none or two numbers, a lone -1 stores the empty list; any other count is refused;
// - boundary_conds: five codes get 2 as the sixth;
// - the anomaly keys append one column to their anomaly list; within a reading, the first anomaly line
//   of its kind empties the lists of that kind first (resistivity: boxes and boreholes; IP: boxes);
//   without a reading the line only appends;
// - simple_inversion also sets simple_inversion_given;
// - mesh_type, resistivity_model_type and ip_model_type are accepted and change nothing, and so are
//   the header keys version_number and date.
// Refused: an ERR line naming the key has been written and nothing changed. Unknown: the key is not
// a setting key; nothing was written.
KeyLineResult storeKeyLine(const WString &key, const WString &value, KeyReading *reading = nullptr);
