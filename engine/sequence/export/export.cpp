/*
 * Exports electrodes, quadrupoles, topography or the mesh model to a file, in the format that a
 * pair of words in the options selects. exportData matches the pair and hands over to one
 * exporter. The point exporters write tab-separated lines through a TextOutFile and turn a failed
 * open, write or close into one message and a cancelled job; the Electre text and the viewer mesh
 * are left to functions of other modules. Model points take three steps: read the parameter words
 * into columns, pick the cells, then print a line per cell.
 */
#include "engine/sequence/export/export.h"

#include "engine/config/cells.h"
#include "engine/config/settings.h"
#include "engine/core/messages.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/sequence/electre.h"

namespace {

const WString kTab("\t");
const WString kLineEnd("\r\n");

// Returns false so that a caller can report and leave in one statement. It serves a failed open,
// write and close alike.
bool cannotSave(JobContext &job, const FilePath &path, TextOutFile &file) {
    file.close();
    logError(WString(msg::kCannotSave) + path.text());
    job.cancel();
    return false;
}

// Works on a copy, so the caller keeps the original spelling for messages and headers.
WString capitals(WString text) {
    text.toUpper();
    return text;
}

bool writePointLines(JobContext &job, const FilePath &path, const DoubleVector &x, const DoubleVector &y,
                     const DoubleVector &z) {
    TextOutFile file;
    if (!file.open(path))
        return cannotSave(job, path, file);
    // The shortest array sets the number of points, so no index runs past an end.
    const std::size_t n = std::min({x.count(), y.count(), z.count()});
    for (std::size_t i = 0; i < n; ++i)
        if (!file.write(numberToText(x[i]) + kTab + numberToText(y[i]) + kTab + numberToText(z[i]) +
                        kLineEnd))
            return cannotSave(job, path, file);
    // A failure on closing fails the export, even after every write succeeded.
    if (!file.close())
        return cannotSave(job, path, file);
    return true;
}

// The value of cell c of an array the mesh may lack; -1 (no value) where it has none.
double valueAt(const DoubleVector &values, std::size_t c) {
    return c < values.count() ? values[c] : -1.0;
}

// The columns an export of the model's points asks for, and the cells it takes.
struct ModelColumns {
    bool foreground = false, bounds = false, res = false, ip = false, sensitivity = false;
    std::vector<std::size_t> entities; // mesh entities, in the order asked
};

// The entity named by the word after ENTITY, which that word is then taken as.
void entityColumn(const WStringList &words, std::size_t &w, const Mesh &mesh, ModelColumns &columns) {
    if (w + 1 >= words.count()) {
        logMessage("Warning: Missing the entity name");
        return;
    }
    // Moving w on keeps modelColumns from reading the name as a tag: in ENTITY RES, RES is a name.
    const WString &name = words[++w];
    const WString wanted = capitals(name);
    // The entity count stands for not found; the loop ends at the first name that matches without
    // regard to case.
    std::size_t found = mesh.entityNames.count();
    for (std::size_t e = 0; e < mesh.entityNames.count() && found == mesh.entityNames.count(); ++e)
        if (capitals(mesh.entityNames[e]) == wanted)
            found = e;
    if (found == mesh.entityNames.count())
        logMessage(WString("Warning: Unknown entity name (") + name + WString(")"));
    else
        columns.entities.push_back(found);
}

// Tags may come in any case and order. An unknown one is logged and passed over, so it does not
// stop the export. The order of the tags does not carry over to the file, except among entities,
// where a name given twice makes two columns.
ModelColumns modelColumns(const WString &params, const Mesh &mesh) {
    ModelColumns columns;
    WStringList words;
    params.splitWords(words);
    for (std::size_t w = 0; w < words.count(); ++w) {
        const WString word = capitals(words[w]);
        if (word == WString("FORE")) {
            columns.foreground = true;
        } else if (word == WString("BOUNDS")) {
            columns.bounds = true;
        } else if (word == WString("RES")) {
            columns.res = true;
        } else if (word == WString("IP")) {
            columns.ip = true;
        } else if (word == WString("SENSITIVITY")) {
            columns.sensitivity = true;
        } else if (word == WString("ENTITY")) {
            entityColumn(words, w, mesh, columns);
        } else {
            logMessage(WString("Warning: Unknown tag (") + words[w] + WString(")"));
        }
    }
    return columns;
}

// The title, the number of columns and the name of each column.
WString gslibHeader(const ModelColumns &columns, const Mesh &mesh) {
    WString header("Quarvo model cells\r\n");
    // The columns must agree with cellLine in number and order. RES, IP and one ENTITY give 3 + 1
    // + 1 + 0 + 1 = 6.
    std::size_t count = 3 + (columns.res ? 1 : 0) + (columns.ip ? 1 : 0) + (columns.sensitivity ? 1 : 0) +
                        columns.entities.size();
    header += numberToText(static_cast<double>(count)) + kLineEnd;
    header += WString("X\r\nY\r\nZ\r\n");
    if (columns.res)
        header += WString("Resistivity\r\n");
    if (columns.ip)
        header += WString("Chargeability\r\n");
    if (columns.sensitivity)
        header += WString("Sensitivity\r\n");
    for (std::size_t e : columns.entities)
        header += mesh.entityNames[e] + kLineEnd;
    return header;
}

// The centre of cell c and the values asked for; -1 where the cell has no value.
WString cellLine(const ModelCellSelection &cells, std::size_t c, const ModelColumns &columns,
                 double ipScale) {
    double centre[3] = {0, 0, 0};
    // Sums the eight corners; the factor 0.125 below turns the sums into means. Four corners at x
    // 0 and four at 2 sum to 8 and give 1.
    for (std::size_t k = 0; k < 8; ++k) {
        auto node = static_cast<std::size_t>(cells.cellNodes[k][c]);
        centre[0] += cells.nodeX[node];
        centre[1] += cells.nodeY[node];
        centre[2] += cells.nodeZ[node];
    }
    WString line;
    for (double v : centre)
        line += numberToText(v * 0.125) + kTab;
    // The cells carry conductivity, the file gets resistivity: 0.01 is written as 100.
    if (columns.res)
        line +=
            numberToText(c < cells.cellConductivity.count() ? 1.0 / cells.cellConductivity[c] : -1.0) + kTab;
    // The scale applies to present values alone; the -1 for a missing one stays -1.
    if (columns.ip)
        line +=
            numberToText(c < cells.cellChargeability.count() ? ipScale * cells.cellChargeability[c] : -1.0) +
            kTab;
    if (columns.sensitivity)
        line += numberToText(valueAt(cells.cellSensitivity, c)) + kTab;
    // Rows of cellEntities are entities and columns are cells; either may fall short of what was
    // asked.
    for (std::size_t e : columns.entities)
        line += numberToText(e < cells.cellEntities.rows() && c < cells.cellEntities.columns()
                                 ? cells.cellEntities(e, c)
                                 : -1.0) +
                kTab;
    line += kLineEnd;
    return line;
}

} // namespace

// Remote electrodes are written like the others.
bool exportElectrodesXyz(JobContext &job, const FilePath &path, const ElectrodeSet &electrodes) {
    return writePointLines(job, path, electrodes.x, electrodes.y, electrodes.z);
}

bool exportTopographyXyz(JobContext &job, const FilePath &path, const Topography &topography) {
    const std::size_t surfaces =
        std::min({topography.surfaceX.count(), topography.surfaceY.count(), topography.surfaceZ.count()});
    // The first surface marked as topography is exported and later ones are ignored. A surface
    // past the end of isTopography counts as marked.
    for (std::size_t s = 0; s < surfaces; ++s)
        if (s >= topography.isTopography.count() || topography.isTopography[s] != 0)
            return writePointLines(job, path, topography.surfaceX[s], topography.surfaceY[s],
                                   topography.surfaceZ[s]);
    // Without such a surface the export can still succeed, with a file that has no lines.
    return writePointLines(job, path, DoubleVector(), DoubleVector(), DoubleVector());
}

bool exportModelPoints(JobContext &job, const FilePath &path, const WString &params, bool gslib,
                       const Mesh &mesh) {
    TextOutFile file;
    // Opened before the cells are extracted, so a path that cannot be opened costs no extraction.
    if (!file.open(path))
        return cannotSave(job, path, file);
    const ModelColumns columns = modelColumns(params, mesh);

    ModelCellSelection cells;
    const DoubleVector &plotBounds = engineSettings().plotBounds;
    // The null pointer tells that BOUNDS was not asked for. A failure here is no file error, so
    // the job is cancelled without the message of cannotSave.
    if (!extractModelCells(job, mesh, columns.foreground, /*dropGhostNodes=*/false,
                           columns.bounds ? &plotBounds : nullptr, /*keepGhostNodes=*/false, cells)) {
        job.cancel();
        file.close();
        return false;
    }
    // GSLIB differs from the plain form by this header alone; the cell lines are the same.
    if (gslib && !file.write(gslibHeader(columns, mesh)))
        return cannotSave(job, path, file);

    const double ipScale = engineSettings().dataIpScale;
    const std::size_t count = cells.cellNodes[0].count();
    for (std::size_t c = 0; c < count; ++c)
        if (!file.write(cellLine(cells, c, columns, ipScale)))
            return cannotSave(job, path, file);
    if (!file.close())
        return cannotSave(job, path, file);
    return true;
}

bool exportModelViewer(JobContext &job, const FilePath &path, const WString &params, const Mesh &mesh,
                       const ElectrodeSet &electrodes, const Dataset &dataset) {
    bool foreground = false;
    WStringList words, passed;
    params.splitWords(words);
    // FULL and FORE are taken out here, and the last one given wins; other words go on to saveMesh
    // in their order and spelling.
    for (const WString &word : words) {
        const WString upper = capitals(word);
        if (upper == WString("FULL"))
            foreground = false;
        else if (upper == WString("FORE"))
            foreground = true;
        else if (!passed.append(word)) {
            logError(msg::kMemory);
            job.cancel();
            return false;
        }
    }
    return saveMesh(job, path, mesh, electrodes, dataset, foreground, 0, passed);
}

bool exportData(JobContext &job, const ExportOptions &options, const ElectrodeSet &electrodes,
                const Dataset &dataset, const Topography &topography, const Mesh &mesh) {
    const WString entity = capitals(options.exportEntity), method = capitals(options.exportMethod);
    const FilePath path(options.outputFilePath);
    // Both words have to match, and the literals must be in capitals because the options were
    // converted.
    auto is = [&](const char *e, const char *m) { return entity == WString(e) && method == WString(m); };
    if (is("ELECTRODES", "XYZ"))
        return exportElectrodesXyz(job, path, electrodes);
    if (is("QUADRUPOLES", "ELECTRE"))
        return exportQuadrupolesElectre(job, path, options.exportParams, electrodes, dataset);
    if (is("TOPOGRAPHY", "XYZ"))
        return exportTopographyXyz(job, path, topography);
    if (is("MODEL", "XYZ"))
        return exportModelPoints(job, path, options.exportParams, /*gslib=*/false, mesh);
    if (is("MODEL", "GSLIB"))
        return exportModelPoints(job, path, options.exportParams, /*gslib=*/true, mesh);
    if (is("MODEL", "VWER"))
        return exportModelViewer(job, path, options.exportParams, mesh, electrodes, dataset);
    logError("Error: Unknown export type");
    job.cancel();
    return false;
}
