// The closed-form source on a ground surface that is not one plane (terrain). Each electrode takes the
// half-space field of the plane of the ground at its column (primary.h): the plane through the top node
// above it, tilted as the surface is there. That field lets current out through the real surface
// wherever it leaves the plane; the right-hand side K1 P then loses the flux of P through the top faces
// of the mesh, weighted by each top node's test function, so that the surface stays free of current and
// the cells resolve only what the terrain adds to P away from the electrode. The flux is a property of
// the geometry alone: the right-hand side still does not depend on the conductivities.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/mesh/mesh.h"
#include "engine/solver/primary.h"

// The plane of the ground surface at the column of a node: through the column's top node, its normal
// across the neighbouring top nodes along both axes. A surface electrode therefore lies on its plane.
GroundPlane surfacePlaneAt(const Mesh &mesh, std::size_t node);

// The solid angle the mesh fills around a node: the sum over the tetrahedra that hold it. 4 pi inside
// the ground, 2 pi on a planar surface, less on a crest and more in a valley.
double solidAngleAt(const Mesh &mesh, std::size_t node);

// The closed-form field of a source at a node of bent terrain: the half-space field of the plane at its
// column, a source on that plane scaled to 2 pi over the solid angle at its node, so that all of its
// unit current enters the ground (the faces around the node carry none of 1 / r).
HalfSpaceSource terrainSource(const Mesh &mesh, std::size_t node);

// The top faces of the mesh as the triangles its cells' splits give them.
class GroundSurface {
public:
    // The two triangles of the upper face of every top cell. Needs a solver mesh (elements.h) with its
    // parity flags.
    explicit GroundSurface(const Mesh &mesh);

    // y[i] -= the integral over the surface of (dP / dn) times the test function of top node i, P the
    // source's field and n the upward normal of each triangle. Faces that hold the source (for a
    // source on the surface) carry none of it; near the source and its image the triangles are split
    // until they are small beside their distance.
    void subtractFlux(const HalfSpaceSource &source, double *y) const;

private:
    struct Triangle {
        std::size_t node[3];
        double normal[3]; // unit, upwards
        double area;
    };
    const Mesh *mesh_;
    std::vector<Triangle> triangles_;
};
