// The closed-form part of each electrode's field: the potential P of a unit current at the electrode's
// node in a uniform half-space of unit conductivity bounded by the ground plane. The forward solve
// (forwardsolve.h) solves K u = K1 P for each electrode (K1 the matrix of unit conductivity) in place
// of a point source at the node: on a uniform ground u is P over the conductivity exactly, and on any
// other the cells resolve only what the ground adds to P, no longer the point source a few cells from
// the potential electrodes.
//
// When the mesh's top nodes lie on one plane every electrode takes that plane. On terrain that bends
// each electrode takes the plane of the ground at its column, and the flux of its field through the
// real surface leaves the right-hand side (terrain.h).
#pragma once

#include <cstddef>

#include "engine/core/vector.h"
#include "engine/mesh/mesh.h"

// The plane of the ground surface, when the top real nodes of the mesh lie on one.
struct GroundPlane {
    bool found = false;
    double normal[3]{0, 0, 1}; // unit, pointing out of the ground
    double offset = 0;         // normal . x = offset on the plane
};

// The plane through the top real nodes, found when each of them lies within 1e-9 of the mesh's
// horizontal extent of it.
GroundPlane groundPlane(const Mesh &mesh);

// The field of a unit current at a mesh node in a half-space of unit conductivity bounded by the
// ground plane: (1 / r + 1 / r') / (4 pi), r' the distance from the source's image in the plane. At
// the source node itself the field takes its value at a quarter of the shortest distance to a
// neighbouring real node along the axes. With a scale, a source on its plane gives scale / (2 pi r)
// (terrain.h: the ground's solid angle at a node of bent terrain is not 2 pi).
class HalfSpaceSource {
public:
    HalfSpaceSource(const Mesh &mesh, const GroundPlane &plane, std::size_t node, double scale = 1);

    double at(double x, double y, double z) const;
    double atNode(std::size_t node) const;
    // field[i] = the potential at every real node i; the frame entries are left as they are.
    void fill(double *field) const;

    std::size_t node() const { return node_; }
    const double *source() const { return source_; }
    const double *image() const { return image_; }
    // True for a source on (or above) its plane: the field is then 1 / (2 pi r).
    bool imageAtSource() const { return imageAtSource_; }
    double scale() const { return scale_; }

private:
    const Mesh *mesh_;
    std::size_t node_;
    double source_[3], image_[3];
    bool imageAtSource_;
    double scale_;
    double nearValue_;
};
