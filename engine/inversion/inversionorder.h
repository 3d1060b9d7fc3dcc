// The order in which the inversion holds the survey: the electrodes by position and the data by their
// poles and then by their readings. Every sum over electrodes or data and every choice the inversion
// makes between equal values (the order of the solved fields, the pair lists, the misfit, the Jacobian
// products, the reweighting) runs in the inversion's order, so that a data file whose electrode rows or
// data rows come in another order (sorted by a user, written so by an instrument, re-saved with new
// electrode numbers) gives the same model to the bit. The user's order is kept for everything the run
// shows or saves: the data rows of every file and of the IDP line.
//
// Electrodes are ordered by x, y, z, then by the terrain elevation and their flags (remote, borehole,
// transmit, receive, skip, roll); only electrodes alike in all of these are ordered by their cable's name
// and number, and only electrodes alike in those too keep their order in the set. A datum is ordered by
// its A, B, M and N in the electrodes' new order (a pole that names no electrode, a remote pole's -1
// included, by its number, before every electrode), then by its resistance, chargeability, current,
// geometric factor, standard deviations and skip byte; data alike in all of these are copies of one
// another, whose order changes nothing.
#pragma once

#include "engine/core/survey.h"
#include "engine/core/vector.h"

struct InversionOrder {
    ElectrodeSet electrodes; // the electrodes in the inversion's order
    Dataset dataset;         // the data in the inversion's order, their poles numbered in `electrodes`
    IndexVector electrodeOf; // per electrode of `electrodes`, its place in the user's electrode set
    IndexVector datumOf;     // per datum of `dataset`, its place in the user's data set
    IndexVector placeOf;     // per datum of the user's data set, its place in `dataset`
};

// Builds the inversion's order of the given electrodes and data. A per-electrode or per-datum array of
// another length than the set's count is copied as it stands. False, with ERR "Error: Memory", when the
// copies cannot be held.
bool orderForInversion(const ElectrodeSet &electrodes, const Dataset &dataset, InversionOrder &order);

// out[datumOf[c]] = values[c]: a per-datum vector of the inversion's order in the user's order. A vector
// of another length than the order's data (an empty one, a vector not computed) is copied as it stands.
// False, with ERR "Error: Memory", when out cannot be sized.
bool toUserOrder(const DoubleVector &values, const InversionOrder &order, DoubleVector &out);

// The data set of the inversion's order as it stands now (weights, voltages), in the user's order and
// with the poles numbered in the user's electrode set. False, with ERR "Error: Memory", when it cannot be
// held.
bool userOrderDataset(const Dataset &ordered, const InversionOrder &order, Dataset &out);
