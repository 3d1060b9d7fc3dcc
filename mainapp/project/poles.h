// The poles of a quadrupole, in the one order the whole program keeps them: every file, table and import
// schedule lists current electrodes A and B, then potential electrodes M and N.
#pragma once

inline constexpr int kPoleA = 0, kPoleB = 1, kPoleM = 2, kPoleN = 3;
inline constexpr int kPoleCount = 4;
// The letter that names each pole in messages, by pole.
inline constexpr char kPoleLetters[kPoleCount + 1] = "ABMN";
