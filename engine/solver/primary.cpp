/*
 * Fits a plane to the top layer of real nodes and computes the potential of a current source on or
 * below it by the method of images. The HalfSpaceSource constructor does the geometry once, fixing
 * the image and the value at the source's own node; the evaluating methods only read that state.
 * The mesh is kept by pointer, so it must outlive the source with its node positions unchanged.
 */
#include "engine/solver/primary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/solver/nodelattice.h"

GroundPlane groundPlane(const Mesh &mesh) {
    GroundPlane plane;
    // At least 4 positions per axis leave two real ones, so the three corners used below are
    // different nodes. Each early return hands back the default plane, with found still false.
    if (mesh.nx < 4 || mesh.ny < 4 || mesh.nz < 4 || mesh.nodes.rows() < 3 ||
        mesh.nodes.columns() != mesh.nx * mesh.ny * mesh.nz)
        return plane;
    const double *x = mesh.nodes.rowData(0), *y = mesh.nodes.rowData(1), *z = mesh.nodes.rowData(2);
    const std::size_t p0 = mesh.nodeColumn(1, 1, 1), p1 = mesh.nodeColumn(mesh.nx - 2, 1, 1),
                      p2 = mesh.nodeColumn(1, mesh.ny - 2, 1);
    const double u[3] = {x[p1] - x[p0], y[p1] - y[p0], z[p1] - z[p0]},
                 v[3] = {x[p2] - x[p0], y[p2] - y[p0], z[p2] - z[p0]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0) || !std::isfinite(length))
        return plane;
    // The cross product can point either way; the flip turns it upwards, out of the ground, the
    // direction in which HalfSpaceSource measures depth.
    const double orientation = n[2] < 0 ? -1.0 : 1.0;
    for (double &c : n)
        c *= orientation / length;
    if (!(n[2] > 0))
        return plane;
    const double extent = std::max(std::hypot(u[0], u[1]), std::hypot(v[0], v[1]));
    const double offset = n[0] * x[p0] + n[1] * y[p0] + n[2] * z[p0];
    for (std::size_t j = 1; j + 1 < mesh.ny; ++j)
        for (std::size_t i = 1; i + 1 < mesh.nx; ++i) {
            const std::size_t p = mesh.nodeColumn(i, j, 1);
            // Written as a negation so that a NaN coordinate rejects the plane too. With an extent
            // of 100 the tolerance is 1e-7.
            if (!(std::fabs(n[0] * x[p] + n[1] * y[p] + n[2] * z[p] - offset) <= 1e-9 * extent))
                return plane;
        }
    plane.found = true;
    std::copy(n, n + 3, plane.normal);
    plane.offset = offset;
    return plane;
}

HalfSpaceSource::HalfSpaceSource(const Mesh &mesh, const GroundPlane &plane, std::size_t node, double scale)
    : mesh_(&mesh), node_(node), scale_(scale) {
    const double *x = mesh.nodes.rowData(0), *y = mesh.nodes.rowData(1), *z = mesh.nodes.rowData(2);
    source_[0] = x[node];
    source_[1] = y[node];
    source_[2] = z[node];
    // Above the plane counts as on it: the image then falls on the source.
    const double depth =
        std::max(plane.offset - (plane.normal[0] * source_[0] + plane.normal[1] * source_[1] +
                                 plane.normal[2] * source_[2]),
                 0.0);
    for (int a = 0; a < 3; ++a)
        image_[a] = source_[a] + 2 * depth * plane.normal[a];
    imageAtSource_ = depth == 0;
    const std::size_t nx = mesh.nx, ny = mesh.ny, i = node % nx, j = (node / nx) % ny, k = node / (nx * ny);
    double nearest = INFINITY;
    auto consider = [&](std::size_t other) {
        nearest = std::min(nearest,
                           std::hypot(x[other] - source_[0], y[other] - source_[1], z[other] - source_[2]));
    };
    // Neighbours on the frame are left out: a node at i = 1 considers none below it, one at i = nx
    // - 2 none above it.
    if (i > 1)
        consider(node - 1);
    if (i + 2 < nx)
        consider(node + 1);
    if (j > 1)
        consider(node - nx);
    if (j + 2 < ny)
        consider(node + nx);
    if (k > 1)
        consider(node - nx * ny);
    if (k + 2 < mesh.nz)
        consider(node + nx * ny);
    const double radius = std::isfinite(nearest) && nearest > 0 ? nearest / 4 : 1.0;
    // For a surface source both terms use the radius, giving 1 / (2 pi radius): a nearest node 1
    // away makes the radius 0.25 and the value about 0.637 before the scale. A buried source has
    // its image 2 * depth away, held to at least the radius.
    const double imageDistance = imageAtSource_ ? radius : std::max(2 * depth, radius);
    nearValue_ = (1 / radius + 1 / imageDistance) / (4 * std::numbers::pi);
    if (imageAtSource_)
        nearValue_ *= scale_;
}

double HalfSpaceSource::at(double x, double y, double z) const {
    // Not meant for the source's own position, where r is 0; atNode answers that case with the
    // stored value.
    const double r = std::sqrt((x - source_[0]) * (x - source_[0]) + (y - source_[1]) * (y - source_[1]) +
                               (z - source_[2]) * (z - source_[2]));
    if (imageAtSource_)
        return scale_ / (2 * std::numbers::pi * r);
    const double ri = std::sqrt((x - image_[0]) * (x - image_[0]) + (y - image_[1]) * (y - image_[1]) +
                                (z - image_[2]) * (z - image_[2]));
    return (1 / r + 1 / ri) / (4 * std::numbers::pi);
}

double HalfSpaceSource::atNode(std::size_t node) const {
    const double *x = mesh_->nodes.rowData(0), *y = mesh_->nodes.rowData(1), *z = mesh_->nodes.rowData(2);
    // Comparing coordinates as well catches another node at the same place, where r would also be
    // 0.
    if (node == node_ || (x[node] == source_[0] && y[node] == source_[1] && z[node] == source_[2]))
        return nearValue_;
    return at(x[node], y[node], z[node]);
}

void HalfSpaceSource::fill(double *field) const {
    NodeLattice(*mesh_).forEach([&](std::size_t n) { field[n] = atNode(n); });
}
