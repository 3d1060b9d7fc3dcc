#!/bin/sh
# Makes the demo survey (../survey.data): the engine computes the data of the true model in
# block_model.data (make_survey.txt), then every resistance gets a relative error drawn uniformly from
# -3 % to +3 % by a fixed pseudo-random sequence (Park and Miller's minimal standard generator, seed 1),
# so that the survey is the same on every machine.
# Usage: make_survey.sh path/to/QuarvoVRK64
set -e
engine=${1:?usage: make_survey.sh path/to/QuarvoVRK64}
cd "$(dirname "$0")"
"$engine" RUNSCRIPT make_survey.txt > /dev/null
LC_ALL=C awk '
function noise() { seed = (16807 * seed) % 2147483647; return 0.03 * (2 * seed / 2147483647 - 1) }
BEGIN {
    seed = 1
    printf "#Quarvo_VRK\r\n"
    printf "! The demo survey: three lines of 12 surface electrodes, dipole-dipole and Wenner along the lines,\r\n"
    printf "! dipole-dipole across them. The engine computed the data from the model of synthetic/block_model.data\r\n"
    printf "! (a conductive block in a uniform ground); synthetic/make_survey.sh added 3 %% of noise.\r\n"
    printf "#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n#elec_z_col= 5\r\n"
    printf "#data_id_col= 1\r\n#data_res_col= 10\r\n#data_appres= 1\r\n"
    printf "! A few pads only, so that the demo stays small\r\n"
    printf "#pads_x_min= 2\t4\t8\t16\r\n#pads_x_max= 2\t4\t8\t16\r\n#pads_y_min= 2\t4\t8\t16\r\n"
    printf "#pads_y_max= 2\t4\t8\t16\r\n#pads_z_min= 2\t4\t8\t16\r\n"
    printf "! The data are fitted to their noise level\r\n#res_noise_percent= 3\r\n\r\n"
}
{ sub(/\r$/, "") }
FILENAME == "block_model.data" && /^#elec_start/ { copy = 1 }
FILENAME == "block_model.data" && copy { printf "%s\r\n", $0 }
FILENAME == "block_model.data" && /^#elec_end/ { copy = 0 }
FILENAME == "block_computed.data" && /^#data_calc_res_col=/ { calc = substr($0, index($0, "=") + 1) + 0 }
FILENAME == "block_computed.data" && /^#data_start/ {
    data = 1
    printf "#data_start\r\n!\tID\tC_A\tE_A\tC_B\tE_B\tC_M\tE_M\tC_N\tE_N\tRES\r\n"
    next
}
FILENAME == "block_computed.data" && /^#data_end/ { data = 0; printf "#data_end\r\n" }
FILENAME == "block_computed.data" && data && !/^!/ {
    printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%.6g\r\n", $1, $2, $3, $4, $5, $6, $7, $8, $9, $calc * (1 + noise())
}
' FS='\t' block_model.data block_computed.data > ../survey.data
rm -f block_computed.data
